"""The thing records of the map messages as the sessions send them; the
encoders live in records (see there for the fields of items and creatures)."""
from .records import creatures, items, tiles

END = tiles.END
KNOWN, UNKNOWN = creatures.KNOWN, creatures.NEW

position = items.position
item = items.item
outfit = creatures.outfit
creature = creatures.creature
thing = tiles.thing
tile_things = tiles.tile_things
