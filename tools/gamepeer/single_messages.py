"""Single forms of messages the world model writes as part of a scripted
session (see map.Model), and of messages whose defaults carry no body, so
that each opcode has a message that stands alone with default fields: a
fresh model around (100, 100, 7) writes it. Item records default to item
100, the first item type of an asset description."""
from . import map as world_map
from .reader import Writer
from .update_messages import creature_data

_CENTRE = (100, 100, 7)


def _model(ctx, centre, position=None, item=None):
    tiles = {tuple(position): [item or {'item': 100}]} if position is not None else None
    return world_map.Model(ctx, tuple(centre), tiles)


def map_floor(ctx, centre=_CENTRE, floor=6, **_):
    return _model(ctx, centre).describe_floor(floor)


def map_move_east(ctx, centre=_CENTRE, **_):
    return _model(ctx, centre).move('east')


def map_move_south(ctx, centre=_CENTRE, **_):
    return _model(ctx, centre).move('south')


def map_move_west(ctx, centre=_CENTRE, **_):
    return _model(ctx, centre).move('west')


def floor_change_up(ctx, centre=_CENTRE, **_):
    return _model(ctx, centre).floor_up()


def floor_change_down(ctx, centre=_CENTRE, **_):
    return _model(ctx, centre).floor_down()


def tile_update(ctx, centre=_CENTRE, position=_CENTRE, things=(), **_):
    return _model(ctx, centre).update_tile(position, list(things))


def tile_add_thing(ctx, centre=_CENTRE, position=_CENTRE, thing=None, stack=None, **_):
    return _model(ctx, centre).add_thing(position, thing or {'item': 100}, stack)


def tile_transform_thing(ctx, centre=_CENTRE, position=_CENTRE, stack=0, thing=None, **_):
    """The model's tile holds one item at stack 0 before."""
    return _model(ctx, centre, position).transform(position, stack, thing or {'item': 100})


def tile_remove_thing(ctx, centre=_CENTRE, position=_CENTRE, stack=0, **_):
    return _model(ctx, centre, position).remove(position, stack)


def aware_range(ctx, width=18, height=14, **_):
    return _model(ctx, _CENTRE).aware_range(width, height)


def creature_value(ctx, creature=0, type=11, value=0, **_):
    """0x8B of a type that carries one byte (its default form has a whole
    creature record to be given)."""
    return creature_data(ctx, creature=creature, type=type, value=value)


def nothing_9a(ctx, **_):
    """An opcode the client reads nothing after."""
    return Writer().u8(0x9A).bytes()


def nothing_8a(ctx, **_):
    """0x8A before the forge's client version: nothing after the opcode."""
    if ctx.client >= 1281:
        raise ValueError('0x8A is the forge result from client version 1281')
    return Writer().u8(0x8A).bytes()


ENCODERS = {
    'map_floor': map_floor,
    'map_move_east': map_move_east,
    'map_move_south': map_move_south,
    'map_move_west': map_move_west,
    'floor_change_up': floor_change_up,
    'floor_change_down': floor_change_down,
    'tile_update': tile_update,
    'tile_add_thing': tile_add_thing,
    'tile_transform_thing': tile_transform_thing,
    'tile_remove_thing': tile_remove_thing,
    'aware_range': aware_range,
    'creature_value': creature_value,
    'nothing_9a': nothing_9a,
    'nothing_8a': nothing_8a,
}
