/*
 * Lets headers name, store and pass shared pointers to world objects while the classes are still
 * incomplete, which keeps the headers from including each other in a circle. Creating an object or
 * calling its members needs the class's own header. Npc, Monster and WorldHost are declared
 * without a pointer alias.
 */
#pragma once
// Forward declarations and pointer names of the world's objects, for headers
// that mention them without needing their definitions.
#include <memory>
#include <vector>

class Thing;
class Item;
class Effect;
class Missile;
class Creature;
class Player;
class Npc;
class Monster;
class LocalPlayer;
class Container;
class Tile;
class StaticText;
class AnimatedText;
class MapViewBase;
class WorldHost;
class Paperdoll;

using ThingPtr = std::shared_ptr<Thing>;
using ItemPtr = std::shared_ptr<Item>;
using EffectPtr = std::shared_ptr<Effect>;
using MissilePtr = std::shared_ptr<Missile>;
using CreaturePtr = std::shared_ptr<Creature>;
using PlayerPtr = std::shared_ptr<Player>;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
using ContainerPtr = std::shared_ptr<Container>;
using TilePtr = std::shared_ptr<Tile>;
using StaticTextPtr = std::shared_ptr<StaticText>;
using AnimatedTextPtr = std::shared_ptr<AnimatedText>;
using MapViewBasePtr = std::shared_ptr<MapViewBase>;
using PaperdollPtr = std::shared_ptr<Paperdoll>;
