#!/usr/bin/env python3
"""A model of the map's three path searches, and two graph oracles.

Written from the searches' description, not from the client: the open list
is heapq over pairs compared by their estimate alone (heapq sifts the way the
standard push-heap and pop-heap do), and every float the client keeps as a
32-bit float is rounded through struct.

Input (a file named on the command line), one record a line:
  world W H OX OY Z CX CY L T R B DIAG   the grid's size, its top-left square,
                                          floor, the map's centre and aware
                                          range, the diagonal walk factor
  row TOKENS...                           H rows of W squares, see Square
  path SX SY GX GY MAXCOMPLEXITY FLAGS    findPath: "status dirs..."
  async SX SY GX GY                       the pool search: "status complexity dirs..."
  every SX SY MAXDISTANCE OPTIONS         findEveryPath: "key cost steps dir prev" ...
                                          (OPTIONS: key=value joined by ";",
                                          percent-encoded, or -)
  cost SX SY GX GY DIRS...                the directions walked on the findPath
                                          graph against networkx's Dijkstra:
                                          "ok", "nopath" or what differs
  bfs SX SY MAXDISTANCE                   findEveryPath's graph, unit steps:
                                          "x,y,z distance" ... sorted by key
Squares outside the grid have no tile and were never seen.
"""
import heapq
import math
import struct
import sys
from urllib.parse import unquote

UNREACHED = 10000000.0
DIRS = {(-1, -1): 7, (-1, 0): 3, (-1, 1): 6, (0, -1): 0, (0, 1): 2, (1, -1): 4, (1, 0): 1, (1, 1): 5}
STEPS = [(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy]


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


class Square:
    """A token: kind letter and ground speed, "u" when the minimap never saw it.
    T plain, B not walkable, P not pathable, S stair (not pathable, colour 210),
    C a creature, G a tile without ground, "." no tile, "x" no tile but seen
    by the minimap as blocked."""

    def __init__(self, token):
        self.unseen = token.endswith("u")
        token = token.rstrip("u")
        self.kind = token[0]
        self.speed = int(token[1:]) if len(token) > 1 else 100
        self.tile = self.kind not in ".x"
        if self.kind == "G":
            self.speed = 100

    def walkable(self, ignore_creatures):
        if self.kind in "TPS":
            return True
        return self.kind == "C" and ignore_creatures

    def pathable(self):
        return self.kind not in "PS"

    def creature(self):
        return self.kind == "C"

    def color(self):
        return 210 if self.kind == "S" else 255

    def minimap(self):
        """(flags, colour, speed byte) as the minimap stores the square."""
        if self.kind == "." or self.unseen:
            return (0, 255, 10)
        if self.kind == "x":
            return (6, 255, 10)
        flags = 1 if self.walkable(True) else 5
        if not self.pathable():
            flags |= 2
        return (flags, self.color(), min(255, -(-self.speed // 10)))


class World:
    def __init__(self, head, rows):
        w, h, ox, oy, z, cx, cy, left, top, right, bottom = map(int, head[:11])
        self.diag = float(head[11])
        self.z, self.centre, self.range = z, (cx, cy), (left, top, right, bottom)
        self.squares = {}
        for y, row in enumerate(rows):
            for x, token in enumerate(row):
                self.squares[(ox + x, oy + y)] = Square(token)
        self.nothing = Square(".")

    def at(self, p):
        return self.squares.get(p, self.nothing)

    def aware(self, p):
        (cx, cy), (left, top, right, bottom) = self.centre, self.range
        return cx - left <= p[0] <= cx + right and cy - top <= p[1] <= cy + bottom

    def tiles(self):
        return [p for p, s in self.squares.items() if s.tile]


class Node:
    def __init__(self, pos, cost=0.0, total=0.0, prev=None, steps=0, unseen=0):
        self.pos, self.cost, self.total, self.prev = pos, cost, total, prev
        self.dir, self.steps, self.unseen = 8, steps, unseen


class Entry:
    def __init__(self, node, estimate):
        self.node, self.estimate = node, estimate

    def __lt__(self, other):
        return self.estimate < other.estimate


def distance(a, b):
    return math.sqrt((b[1] - a[1]) ** 2 + (b[0] - a[0]) ** 2)


def neighbours(p):
    for dx, dy in STEPS:
        n = (p[0] + dx, p[1] + dy)
        if n[0] >= 0 and n[1] >= 0:
            yield dx, dy, n


def goal_open(world, goal, ignore_creatures):
    if world.aware(goal):
        s = world.at(goal)
        return s.tile and s.walkable(ignore_creatures)
    return not world.at(goal).minimap()[0] & 4


def find_path(world, start, goal, max_complexity, flags):
    if start == goal:
        return 1, []
    ignore = bool(flags & 16)
    if not goal_open(world, goal, ignore):
        return 4, []

    def square(p):
        s = world.at(p)
        if world.aware(p):
            if not s.tile:
                return True, True, True, False, 100
            return True, not s.walkable(ignore), not s.pathable(), s.creature() and not ignore, s.speed
        mflags, _, speed = s.minimap()
        return bool(mflags & 7), bool(mflags & 4), bool(mflags & 2), False, speed * 10

    table = {start: Node(start)}
    heap, current, found, status = [], table[start], None, 4
    while True:
        if len(table) > max_complexity:
            status = 3
            break
        if current.pos == goal and (found is None or found.cost > current.cost):
            found = current
        if found is not None and found.cost <= current.total:
            break
        for dx, dy, n in neighbours(current.pos):
            seen, not_walkable, not_pathable, creature, speed = square(n)
            if not seen:
                if not flags & 1:
                    continue
            else:
                if n != goal and ((creature and not flags & 2) or (not_pathable and not flags & 4)):
                    continue
                if not_walkable and not flags & 8:
                    continue
            d = DIRS[(dx, dy)]
            cost = f32(f32(f32(speed * (1 if d < 4 else 3)) / 100.0) + current.cost)
            node = table.get(n)
            if node is None:
                node = table[n] = Node(n)
            elif node.cost <= cost:
                continue
            node.prev, node.cost, node.dir = current, cost, d
            node.total = f32(distance(n, goal) + cost)
            heapq.heappush(heap, Entry(node, node.total))
        if not heap:
            break
        current = heapq.heappop(heap).node
    if found is None:
        return status, []
    path = []
    while found.prev is not None:
        path.append(found.dir)
        found = found.prev
    return 0, path[::-1]


def find_path_async(world, start, goal):
    if start == goal:
        return 1, 0, []
    if not goal_open(world, goal, False):
        return 4, 0, []
    table = {}
    for p in world.tiles():
        if p == start:
            continue
        s = world.at(p)
        enter = (s.walkable(False) and s.pathable()) or p == goal
        table[p] = Node(p, f32(s.speed), UNREACHED if enter else 0.0)
    table[start] = Node(start, 1.0, 0.0)
    heap = [Entry(table[start], 0.0)]
    reach = distance(start, goal) + 10000
    budget, status, path = 50000, 4, []
    while heap:
        budget -= 1
        if budget == 0:
            break
        here = heapq.heappop(heap).node
        if here.pos == goal:
            node = here
            while node.prev is not None:
                if node.unseen == 0:
                    p, q = node.prev.pos, node.pos
                    path.append(DIRS[(q[0] - p[0], q[1] - p[1])])
                else:
                    path = []
                node = node.prev
            path.reverse()
            status = 0
            break
        if distance(here.pos, goal) > reach:
            continue
        for dx, dy, n in neighbours(here.pos):
            if n not in table:
                mflags, _, speed = world.at(n).minimap()
                if not mflags & 14 or n == goal:
                    seen = bool(mflags & 1)
                    table[n] = Node(n, float(speed * 10) if seen else 2000.0, UNREACHED, here, here.steps + 1,
                                    0 if seen else 1)
                else:
                    table[n] = None
            node = table[n]
            if node is None or node.unseen >= 51:
                continue
            factor = world.diag if dx and dy else 1.0
            h = max(distance(n, goal), 5.0)
            c = f32(h * 50 * factor + factor * node.cost + here.total)
            if f32(c + 50) < node.total:
                node.total, node.prev, node.steps = c, here, here.steps + 1
                if node.unseen:
                    node.unseen = here.unseen + 1
                heapq.heappush(heap, Entry(node, c))
    return status, 50000 - budget, path


def integers(text, count):
    parts = text.split(",")
    if len(parts) != count:
        return None
    values = []
    for part in parts:
        digits = part[1:] if part.startswith("-") else part
        if not digits.isdigit() or not digits.isascii():
            return None
        value = int(part)
        if not -2**31 <= value < 2**31:
            return None
        values.append(value)
    return values


def key(p, z):
    return "%d,%d,%d" % (p[0], p[1], z)


def find_every_path(world, start, max_distance, options):
    def flag(name):
        return name in options and options[name] != "0"

    destination, fence, fence_d = None, None, 0
    v = integers(options.get("destination", ""), 3)
    if v and 0 <= v[2] <= 255:
        destination = (v[0], v[1]) if v[2] == world.z else None
    v = integers(options.get("maxDistanceFrom", ""), 4)
    if v and 0 <= v[2] <= 255:
        fence, fence_d = (v[0], v[1]), v[3]
    margin = "marginMin" in options or "marginMax" in options
    z = world.z

    def square(p):
        s = world.at(p)
        if world.aware(p):
            if s.tile:
                # seen, creature, not walkable, not pathable, colour, cost
                return True, s.creature(), not s.walkable(True), not s.pathable(), s.color(), float(s.speed)
            return False, False, True, True, 255, 1000.0
        if flag("allowOnlyVisibleTiles"):
            return False, False, True, True, 255, 1000.0
        mflags, color, speed = s.minimap()
        return bool(mflags & 7), False, bool(mflags & 4), bool(mflags & 2), color, float(speed * 10)

    result = {}
    table = {start: Node(start, 1.0, 0.0)}
    heap = [Entry(table[start], 0.0)]
    while heap:
        u = heapq.heappop(heap).node
        if u.prev is None:
            result[key(u.pos, z)] = (int(u.total), u.steps, -1, "")
        else:
            p, q = u.prev.pos, u.pos
            result[key(q, z)] = (int(u.total), u.steps, DIRS[(q[0] - p[0], q[1] - p[1])], key(p, z))
        if u.pos == destination:
            if not margin:
                break
            max_distance = min(max_distance, u.steps + 4)
        if u.steps >= max_distance:
            continue
        for dx, dy, n in neighbours(u.pos):
            if n not in table:
                seen, creature, not_walkable, not_pathable, color, cost = square(n)
                stair = not_pathable and 210 <= color <= 213
                is_destination = n == destination
                blocked = ((not seen and not flag("allowUnseen"))
                           or (stair and not flag("ignoreStairs") and not is_destination)
                           or (not_pathable and not flag("ignoreNonPathable") and not is_destination)
                           or (not_walkable and not flag("ignoreNonWalkable"))
                           or (fence is not None and fence_d != 0 and distance(n, fence) > fence_d))
                if blocked:
                    table[n] = None
                elif not creature or flag("ignoreCreatures"):
                    table[n] = Node(n, cost, UNREACHED, u, u.steps + 1, 0 if seen else 1)
                else:
                    table[n] = None
                    if flag("ignoreLastCreature"):
                        result[key(n, z)] = (int(u.total + 100.0), u.steps + 1, DIRS[(dx, dy)], key(u.pos, z))
            node = table[n]
            if node is None:
                continue
            factor = world.diag if dx and dy else 1.0
            c = f32((1.0 if flag("ignoreCost") else factor * node.cost) + u.total)
            if c < node.total:
                node.total, node.prev, node.steps = c, u, u.steps + 1
                if node.unseen:
                    node.unseen = u.unseen + 1
                heapq.heappush(heap, Entry(node, c))
    return result


def path_weight(world, p, n, goal):
    """The cost findPath pays to step from p into n with no flag set, or None."""
    s = world.at(n)
    d = DIRS[(n[0] - p[0], n[1] - p[1])]
    if world.aware(n):
        if not s.tile or not s.walkable(False):
            return None
        if n != goal and (s.creature() or not s.pathable()):
            return None
        speed = s.speed
    else:
        mflags, _, speed = s.minimap()
        speed *= 10
        if not mflags & 7 or mflags & 4 or (n != goal and mflags & 2):
            return None
    return speed * (1 if d < 4 else 3) / 100


def check_cost(world, start, goal, dirs):
    import networkx as nx
    graph = nx.DiGraph()
    for p in world.squares:
        for _, _, n in neighbours(p):
            if n in world.squares:
                w = path_weight(world, p, n, goal)
                if w is not None:
                    graph.add_edge(p, n, weight=w)
    try:
        best = nx.dijkstra_path_length(graph, start, goal)
    except (nx.NetworkXNoPath, nx.NodeNotFound):
        return "nopath"
    back = {v: k for k, v in DIRS.items()}
    p, total = start, 0.0
    for d in dirs:
        dx, dy = back[d]
        n = (p[0] + dx, p[1] + dy)
        w = path_weight(world, p, n, goal)
        if w is None:
            return "blocked step into %d,%d" % n
        total += w
        p = n
    if p != goal:
        return "ends at %d,%d cost %.4f best %.4f" % (p[0], p[1], total, best)
    if abs(total - best) > 1e-4 * max(1.0, best):
        return "cost %.6f best %.6f" % (total, best)
    return "ok"


def bfs(world, start, max_distance):
    import networkx as nx
    graph = nx.DiGraph()
    graph.add_node(start)
    for p in world.squares:
        for _, _, n in neighbours(p):
            s = world.at(n)
            if n not in world.squares or not world.aware(n):
                continue  # the oracle's worlds keep findEveryPath inside the aware area
            if s.tile and s.walkable(True) and s.pathable() and not s.creature():
                graph.add_edge(p, n)
    lengths = nx.single_source_shortest_path_length(graph, start, cutoff=max_distance)
    return sorted((key(p, world.z), d) for p, d in lengths.items())


def main():
    world, head, rows = None, None, []
    out = []
    for line in open(sys.argv[1]):
        words = line.split()
        if not words:
            continue
        op, args = words[0], words[1:]
        if op == "world":
            head, rows, world = args, [], None
            continue
        if op == "row":
            rows.append(args)
            continue
        if world is None:
            world = World(head, rows)
        if op == "path":
            sx, sy, gx, gy, maxc, flags = map(int, args)
            status, dirs = find_path(world, (sx, sy), (gx, gy), maxc, flags)
            out.append(" ".join(map(str, [status] + dirs)))
        elif op == "async":
            sx, sy, gx, gy = map(int, args)
            status, complexity, dirs = find_path_async(world, (sx, sy), (gx, gy))
            out.append(" ".join(map(str, [status, complexity] + dirs)))
        elif op == "every":
            sx, sy, m = map(int, args[:3])
            options = {}
            if args[3] != "-":
                for item in args[3].split(";"):
                    k, _, v = item.partition("=")
                    options[unquote(k)] = unquote(v)
            result = find_every_path(world, (sx, sy), m, options)
            out.append(" ".join("%s %d %d %d %s" % (k, c, s, d, p or "-") for k, (c, s, d, p) in sorted(result.items())))
        elif op == "cost":
            sx, sy, gx, gy = map(int, args[:4])
            out.append(check_cost(world, (sx, sy), (gx, gy), list(map(int, args[4:]))))
        elif op == "bfs":
            sx, sy, m = map(int, args)
            out.append(" ".join("%s %d" % kd for kd in bfs(world, (sx, sy), m)))
    print("\n".join(out))


if __name__ == "__main__":
    main()
