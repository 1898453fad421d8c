#!/usr/bin/env python3
"""Writes the histories of the answer benchmark and their expected answers (bench/README.md).

Each scenario is a pair of histories, an old variant and a new one, of the same features recomputed after
an edit. Every cell here has a key that says what it is in the part (the top face between the left end and
slot s1, the vertex where wall A of s1 meets the top at the front), and the key is what the right answers
come from: an old cell's right answer is the new cell with the same key, unless the scenario says
otherwise (a face that the edit cut into pieces, pieces that a deleted feature joined again, the halves of
a symmetric split). Names never enter into it: the names are what the library makes from the journals,
and the benchmark scores how well they find the right cells.

The journals are what a modeler reports for these operations: new faces created from the face the
feature's sketch lies on (or the edge a fillet rounds) with the sketch element as the text, edges and
vertices created from the faces that meet there, cells carried over kept, or modified when their boundary
changed, and every piece of a split cell modified from the one cell it came from. Each variant numbers
its cells in an order of its own, as a recompute does, so that a cell's id never gives its answer away.
The expected answers also say which bodies of the two variants are the same body (the final results, and
the bodies the same feature made), with the answers of the cells of the latter.

Usage: make_histories.py [OUT_DIR]   (default: the folder of this script). The files are committed; run
this after changing a scenario, then refresh the pinned table (see CMakeLists.txt here).
"""

import json
import os
import random
import re
import sys

# ---------------------------------------------------------------------------------------------------------
# Bodies: faces bounded by loops of edges, edges by their vertices, each cell by its key.


class Body:
    def __init__(self):
        self.faces = {}  # key -> list of edge keys (loops found by walking) or None with explicit loops
        self.explicit_loops = {}  # key -> loops, outer first, for faces the walk cannot order (a seam)
        self.edges = {}  # key -> tuple of vertex keys (start, end), one for a closed edge
        self.edge_faces = {}  # key -> faces, in the order added
        self.inner_faces = set()  # faces whose loops with the other faces are inner loops (pocket walls)

    def face(self, key):
        self.faces.setdefault(key, [])

    def edge(self, key, vertices, faces):
        assert key not in self.edges, key
        self.edges[key] = tuple(vertices)
        self.edge_faces[key] = list(faces)
        for f in faces:
            self.face(f)
            self.faces[f].append(key)

    def set_loops(self, face, loops):
        self.explicit_loops[face] = loops

    def vertices(self):
        seen = []
        for vs in self.edges.values():
            for v in vs:
                if v not in seen:
                    seen.append(v)
        return seen

    def vertex_faces(self, vertex):
        faces = []
        for e, vs in self.edges.items():
            if vertex in vs:
                for f in self.edge_faces[e]:
                    if f not in faces:
                        faces.append(f)
        return [f for f in self.faces if f in faces]  # in the body's order of faces

    def loops(self, face):
        if face in self.explicit_loops:
            return self.explicit_loops[face]
        edges = list(self.faces[face])
        cycles = []
        unused = list(edges)
        while unused:
            first = unused.pop(0)
            cycle = [first]
            start, at = self.edges[first][0], self.edges[first][-1]
            while at != start:
                nxt = next(e for e in unused if at in self.edges[e])
                unused.remove(nxt)
                cycle.append(nxt)
                vs = self.edges[nxt]
                at = vs[1] if vs[0] == at else vs[0]
            cycles.append(cycle)
        if len(cycles) > 1:
            def outer(cycle):
                return any(other not in self.inner_faces
                           for e in cycle for other in self.edge_faces[e] if other != face)
            outers = [c for c in cycles if outer(c)]
            assert len(outers) == 1, (face, cycles)
            cycles = outers + [c for c in cycles if c is not outers[0]]
        return cycles

    def check(self):
        for e, faces in self.edge_faces.items():
            assert len(faces) == 2, (e, faces)
        for f in self.faces:
            for loop in self.loops(f):
                assert loop, f


# ---------------------------------------------------------------------------------------------------------
# A block, with slots across its top (from the front to the back, or from the front only), pockets sunk in
# its top, and fillets along its top front and top back edges.


class Slot:
    def __init__(self, name, through=True):
        self.name = name
        self.through = through


class Pocket:
    def __init__(self, name, piece):
        self.name = name
        self.piece = piece  # the index of the top piece it is sunk in, from the left


def block(slots=(), pockets=(), fillets=()):
    b = Body()
    for f in ("bottom", "front", "back", "left", "right"):
        b.face(f)

    def reaches(slot, side):
        return slot.through or side == "front"

    # The bounds along the top: the ends and the walls of the through slots; along each side, the ends and
    # the walls of the slots that reach that side.
    def bounds(side=None):
        out = ["left"]
        for s in slots:
            if (side is None and s.through) or (side is not None and reaches(s, side)):
                out.append(s.name)
        out.append("right")
        return out

    top_bounds = bounds()
    pieces = ["top[%s|%s]" % (top_bounds[i], top_bounds[i + 1]) for i in range(len(top_bounds) - 1)]
    for p in pieces:
        b.face(p)

    def piece_of(slot, wall):  # the top piece on that side of the slot's wall
        for p in pieces:
            lo, hi = p[4:-1].split("|")
            if wall == "A" and hi == slot.name:
                return p
            if wall == "B" and lo == slot.name:
                return p
        # a slot that does not split the top: the piece that holds it
        index = [s.name for s in slots].index(slot.name)
        through_before = sum(1 for s in slots[:index] if s.through)
        return pieces[through_before]

    for s in slots:
        for w in ("A", "F", "B"):
            b.face("%s.%s" % (s.name, w))
        if not s.through:
            b.face("%s.E" % s.name)

    # Vertices: "c.SIDE.END.LEVEL" at the ends, "SLOT.SIDE.WALL.LEVEL" at the slots' walls, where LEVEL is
    # t (at the top), m (where a fillet meets the side) or b (the slot's floor, the block's bottom).
    def fillet_piece(side, lo, hi):
        return "R%s[%s|%s]" % (side, lo, hi)

    for side in ("front", "back"):
        fil = side in fillets
        sb = bounds(side)
        for i in range(len(sb) - 1):
            lo, hi = sb[i], sb[i + 1]

            def at(bound, which):  # the vertex where the top meets this bound, at the side's top level
                if bound in ("left", "right"):
                    return "c.%s.%s.t" % (side, bound[0])
                return "%s.%s.%s.t" % (bound, side, "b" if which == "lo" else "a")

            def mid(bound, which):
                if bound in ("left", "right"):
                    return "c.%s.%s.m" % (side, bound[0])
                return "%s.%s.%s.m" % (bound, side, "b" if which == "lo" else "a")

            piece = top_piece_over(pieces, slots, lo, hi)  # the top piece over this stretch
            if fil:
                r = fillet_piece(side, lo, hi)
                b.edge("top/R%s[%s|%s]" % (side, lo, hi),
                       (at(lo, "lo"), at(hi, "hi")), (piece, r))
                b.edge("R%s/%s[%s|%s]" % (side, side, lo, hi), (mid(lo, "lo"), mid(hi, "hi")), (r, side))
            else:
                b.edge("top/%s[%s|%s]" % (side, lo, hi), (at(lo, "lo"), at(hi, "hi")), (piece, side))
        # the ends of this side
        for end in ("left", "right"):
            e = end[0]
            top_v = "c.%s.%s.t" % (side, e)
            low_v = "c.%s.%s.m" % (side, e) if fil else top_v
            if fil:
                r = fillet_piece(side, sb[0], sb[1]) if end == "left" else fillet_piece(side, sb[-2], sb[-1])
                b.edge("R%s/%s" % (side, end), (top_v, low_v), (r, end))
            b.edge("%s/%s" % (side, end), (low_v, "c.%s.%s.b" % (side, e)), (side, end))
        b.edge("bottom/%s" % side, ("c.%s.l.b" % side, "c.%s.r.b" % side), ("bottom", side))
    for end in ("left", "right"):
        e = end[0]
        b.edge("top/%s" % end, ("c.front.%s.t" % e, "c.back.%s.t" % e),
               (pieces[0] if end == "left" else pieces[-1], end))
        b.edge("bottom/%s" % end, ("c.front.%s.b" % e, "c.back.%s.b" % e), ("bottom", end))

    # The slots' walls, floors and, for a slot open at the front only, its end wall.
    for s in slots:
        n = s.name
        for wall in ("A", "B"):
            w = wall.lower()
            far = "%s.back.%s" % (n, w) if s.through else "%s.e.%s" % (n, w)
            b.edge("%s.%s/top" % (n, wall), ("%s.front.%s.t" % (n, w), far + ".t"),
                   ("%s.%s" % (n, wall), piece_of(s, wall)))
            b.edge("%s.%s/F" % (n, wall), ("%s.front.%s.b" % (n, w), far + ".b"),
                   ("%s.%s" % (n, wall), "%s.F" % n))
            for side in ("front", "back"):
                if not reaches(s, side):
                    continue
                t = "%s.%s.%s.t" % (n, side, w)
                if side in fillets:
                    m = "%s.%s.%s.m" % (n, side, w)
                    sb = bounds(side)
                    k = sb.index(n)
                    r = fillet_piece(side, sb[k - 1], n) if wall == "A" else fillet_piece(side, n, sb[k + 1])
                    b.edge("%s.%s/R%s" % (n, wall, side), (t, m), ("%s.%s" % (n, wall), r))
                    t = m
                b.edge("%s.%s/%s" % (n, wall, side), (t, "%s.%s.%s.b" % (n, side, w)),
                       ("%s.%s" % (n, wall), side))
            if not s.through:
                b.edge("%s.%s/E" % (n, wall), (far + ".t", far + ".b"), ("%s.%s" % (n, wall), "%s.E" % n))
        for side in ("front", "back"):
            if reaches(s, side):
                b.edge("%s.F/%s" % (n, side), ("%s.%s.a.b" % (n, side), "%s.%s.b.b" % (n, side)),
                       ("%s.F" % n, side))
        if not s.through:
            b.edge("%s.E/top" % n, ("%s.e.a.t" % n, "%s.e.b.t" % n), ("%s.E" % n, piece_of(s, "A")))
            b.edge("%s.E/F" % n, ("%s.e.a.b" % n, "%s.e.b.b" % n), ("%s.E" % n, "%s.F" % n))

    # Pockets: four walls and a floor, an inner loop of the top piece they are sunk in.
    for p in pockets:
        n = p.name
        piece = pieces[p.piece]
        walls = ["%s.w%d" % (n, k) for k in range(1, 5)]
        b.inner_faces.update(walls)
        for k in range(4):
            nxt = (k + 1) % 4
            b.edge("%s.w%d/top" % (n, k + 1), ("%s.t%d" % (n, k + 1), "%s.t%d" % (n, nxt + 1)),
                   (piece, walls[k]))
        for k in range(4):
            prev = (k - 1) % 4
            b.edge("%s.w%d/w%d" % (n, prev + 1, k + 1), ("%s.t%d" % (n, k + 1), "%s.b%d" % (n, k + 1)),
                   (walls[prev], walls[k]))
        for k in range(4):
            nxt = (k + 1) % 4
            b.edge("%s.w%d/floor" % (n, k + 1), ("%s.b%d" % (n, k + 1), "%s.b%d" % (n, nxt + 1)),
                   (walls[k], "%s.floor" % n))
    b.check()
    return b


def top_piece_over(pieces, slots, lo, hi):
    """The top piece over the stretch lo..hi of a side (its bounds may include slots open at the front)."""
    order = ["left"] + [s.name for s in slots] + ["right"]
    for p in pieces:
        plo, phi = p[4:-1].split("|")
        if order.index(plo) <= order.index(lo) and order.index(hi) <= order.index(phi):
            return p
    raise AssertionError((lo, hi))


def cylinder(groove):
    """A cylinder whose lateral face carries one seam; with a groove across its top, through the seam."""
    b = Body()
    if not groove:
        b.edge("bottom/lateral", ("vb",), ("bottom", "lateral"))
        b.edge("top/lateral", ("vt",), ("top", "lateral"))
        b.edge("seam", ("vb", "vt"), ("lateral", "lateral"))
        b.set_loops("bottom", [["bottom/lateral"]])
        b.set_loops("top", [["top/lateral"]])
        b.set_loops("lateral", [["bottom/lateral", "seam", "top/lateral", "seam"]])
        return b
    # The groove runs along the seam's diameter: it cuts the seam's top away at one side (two quarter arcs
    # meet the seam there) and is one arc at the other. The top falls into two halves, mirror images.
    for f in ("bottom", "lateral", "top[+x]", "top[-x]", "groove"):
        b.face(f)
    b.edge("bottom/lateral", ("vb",), ("bottom", "lateral"))
    b.edge("seam", ("vb", "vs"), ("lateral", "lateral"))
    b.edge("groove/lateral[+x,seam]", ("vs", "p+y"), ("groove", "lateral"))
    b.edge("groove/lateral[-x,seam]", ("vs", "m+y"), ("groove", "lateral"))
    b.edge("top[+x]/lateral", ("p+y", "p-y"), ("top[+x]", "lateral"))
    b.edge("top[-x]/lateral", ("m+y", "m-y"), ("top[-x]", "lateral"))
    b.edge("groove/lateral[far]", ("p-y", "m-y"), ("groove", "lateral"))
    b.edge("top[+x]/groove", ("p+y", "p-y"), ("top[+x]", "groove"))
    b.edge("top[-x]/groove", ("m+y", "m-y"), ("top[-x]", "groove"))
    b.set_loops("bottom", [["bottom/lateral"]])
    b.set_loops("lateral", [["bottom/lateral", "seam", "groove/lateral[+x,seam]", "top[+x]/lateral",
                             "groove/lateral[far]", "top[-x]/lateral", "groove/lateral[-x,seam]", "seam"]])
    b.set_loops("top[+x]", [["top[+x]/lateral", "top[+x]/groove"]])
    b.set_loops("top[-x]", [["top[-x]/lateral", "top[-x]/groove"]])
    b.set_loops("groove", [["top[+x]/groove", "groove/lateral[far]", "top[-x]/groove",
                            "groove/lateral[-x,seam]", "groove/lateral[+x,seam]"]])
    b.edge_faces["seam"] = ["lateral", "lateral"]
    return b


# ---------------------------------------------------------------------------------------------------------
# Operations: a result body, numbered in the variant's own order, and its journal.

KINDS = ("faces", "edges", "vertices")


class Numbering:
    """The ids of one body's cells: each kind in an order the recompute's kernel chose."""

    def __init__(self, body, rng):
        self.ids = {}
        self.order = {}
        for kind, prefix, keys in (("faces", "f", list(body.faces)), ("edges", "e", list(body.edges)),
                                   ("vertices", "v", body.vertices())):
            rng.shuffle(keys)
            self.order[kind] = keys
            for i, k in enumerate(keys):
                self.ids[k] = "%s%d" % (prefix, i + 1)


class Op:
    def __init__(self, label, uuid, body, description):
        self.label = label
        self.uuid = uuid
        self.body = body
        self.description = description
        self.creates = {}  # face key -> (inputs, text): inputs ("prev", key) or ("own", key)
        self.pieces = {}  # key -> the previous cell it is a piece or a continuation of (modify)
        self.texts = {}  # edge or vertex key -> the text of its creation
        self.numbering = None

    def create(self, key, inputs, text):
        self.creates[key] = (inputs, text)

    def piece(self, key, of):
        self.pieces[key] = of


def changed(prev, body, key):
    if key in body.faces:
        old = sorted(sorted(loop) for loop in prev.loops(key))
        new = sorted(sorted(loop) for loop in body.loops(key))
        return old != new
    if key in body.edges:
        return sorted(prev.edges[key]) != sorted(body.edges[key])
    return False


def journal(op, prev_op):
    body, ids = op.body, op.numbering.ids
    prev = prev_op.body if prev_op else None
    own = lambda k: "%s.%s" % (op.label, ids[k])
    old = lambda k: "%s.%s" % (prev_op.label, prev_op.numbering.ids[k])
    items = []
    for kind in KINDS:
        transfers = {}  # previous key -> (type, outputs) in the kernel's order
        creations = []
        for key in op.numbering.order[kind]:
            if key in op.creates:
                inputs, text = op.creates[key]
                refs = [old(k) if where == "prev" else own(k) for where, k in inputs]
                creations.append({"type": "create", "inputs": refs, "outputs": [own(key)], "text": text})
                continue
            source = op.pieces.get(key, key if prev and key in prev_has(prev) else None)
            if source is not None:
                kind_of = "modify" if key in op.pieces or changed(prev, body, key) else "keep"
                entry = transfers.setdefault(source, [kind_of, []])
                if kind_of == "modify":
                    entry[0] = "modify"
                entry[1].append(own(key))
                continue
            assert kind != "faces", "face %s of %s has no creation" % (key, op.label)
            if kind == "edges":
                faces = [f for f in body.faces if f in body.edge_faces[key]]
            else:
                faces = body.vertex_faces(key)
            item = {"type": "create", "inputs": [own(f) for f in faces], "outputs": [own(key)]}
            if key in op.texts:
                item["text"] = op.texts[key]
            creations.append(item)
        for source, (kind_of, outputs) in transfers.items():
            items.append({"type": kind_of, "inputs": [old(source)], "outputs": outputs})
        items.extend(creations)
    return items


def prev_has(prev):
    keys = set(prev.faces) | set(prev.edges) | set(prev.vertices())
    return keys


def history(description, ops, seed):
    rng = random.Random(seed)
    operations = []
    for i, op in enumerate(ops):
        op.numbering = Numbering(op.body, rng)
    for i, op in enumerate(ops):
        ids = op.numbering.ids
        body = op.body
        boundaries = {}
        for f in op.numbering.order["faces"]:
            boundaries[ids[f]] = [[ids[e] for e in loop] for loop in body.loops(f)]
        for e in op.numbering.order["edges"]:
            boundaries[ids[e]] = [ids[v] for v in body.edges[e]]
        operations.append({
            "description": op.description,
            "uuid": op.uuid,
            "body": op.label,
            "cells": {kind: [ids[k] for k in op.numbering.order[kind]] for kind in KINDS},
            "boundaries": boundaries,
            "journal": journal(op, ops[i - 1] if i > 0 else None),
        })
    return {"version": 1, "description": description, "operations": operations}


# ---------------------------------------------------------------------------------------------------------
# The features. A feature keeps its UUID through every recompute; its cells' keys say what they are.

UUID = {
    "Block": "3f5b1c2e-8d4a-4c1e-9a7b-1e2d3c4b5a60",
    "Cylinder": "0b7e4d2c-61a9-4f3e-b5d8-2c9e7a1f4b36",
    "Slot": "7c2e9d41-5b3a-4f6e-8c1d-2a3b4c5d6e7f",
    "Slot2": "5e8a1f3b-9c2d-4e7a-b6f1-3d4c5b6a7e80",
    "Pocket": "a4d6c8e0-2b4f-4a6c-8e0b-d2f4a6c8e1b3",
    "Pattern": "9d1f3b5c-7e9a-4b2d-9f6e-8a0c2e4f6a81",
    "Fillet": "c3e5a7b9-1d3f-4c5e-a7b9-d1f3c5e7a9b2",
    "Groove": "e6f8a0b2-c4d6-4e8f-a0b2-c4d6e8f0a2b4",
}


def block_op():
    b = block()
    op = Op("Block", UUID["Block"], b, "a block: six faces named by their roles, edges and vertices from the "
            "faces that meet there")
    for f in ("bottom", "top[left|right]", "front", "back", "left", "right"):
        op.create(f, [], f.split("[")[0])
    return op


def slot_faces(op, slot, sketch, first_line, prev_top, prev_label_top=None):
    """The faces of a cut-extrude of a rectangle: its sides from the sketch's lines, its floor the end cap."""
    n = slot.name
    op.create("%s.A" % n, [("prev", prev_top)], "%s.Line%d" % (sketch, first_line))
    op.create("%s.B" % n, [("prev", prev_top)], "%s.Line%d" % (sketch, first_line + 2))
    op.create("%s.F" % n, [("prev", prev_top)], "%s.EndCap" % sketch)
    if not slot.through:
        op.create("%s.E" % n, [("prev", prev_top)], "%s.Line%d" % (sketch, first_line + 1))


def split_pieces(op, prev_body):
    """The pieces of split cells: each top piece, and each stretch of a top edge, modified from the cell of
    the previous body it lies in (a piece lies in the one previous piece that spans it)."""
    body = op.body
    for key in list(body.faces) + list(body.edges):
        if key in prev_body.faces or key in prev_body.edges:
            continue
        m = re.match(r"^(.*)\[([^|\]]+)\|([^|\]]+)\]$", key)
        if not m:
            continue
        stem, lo, hi = m.groups()
        spans = []
        for pk in list(prev_body.faces) + list(prev_body.edges):
            pm = re.match(r"^(.*)\[([^|\]]+)\|([^|\]]+)\]$", pk)
            if pm and pm.group(1) == stem:
                spans.append((pk, pm.group(2), pm.group(3)))
        for pk, plo, phi in spans:
            if covers(op, plo, phi, lo, hi):
                op.piece(key, pk)
                break


POSITIONS = {}  # bound -> x position, per variant (set by the scenario before the split is computed)


def covers(op, plo, phi, lo, hi):
    x = POSITIONS
    return x[plo] <= x[lo] and x[hi] <= x[phi]


def slot_op(label, uuid, slots, prev, sketch, first_lines, pockets=(), fillets=(), description=""):
    b = block(slots, pockets, fillets)
    op = Op(label, uuid, b, description)
    prev_top = [f for f in prev.body.faces if f.startswith("top[")]
    for s, line in zip(slots, first_lines):
        if line is None:
            continue
        holder = next(p for p in prev_top if covers(op, *p[4:-1].split("|"), s.name, s.name))
        slot_faces(op, s, sketch, line, holder)
    split_pieces(op, prev.body)
    return op


def pocket_faces(op, pocket, sketch, prev_top, instance=None):
    n = pocket.name
    suffix = "" if instance is None else ".Instance%d" % instance
    for k in range(1, 5):
        op.create("%s.w%d" % (n, k), [("prev", prev_top)], "%s.Line%d%s" % (sketch, k, suffix))
    op.create("%s.floor" % n, [("prev", prev_top)], "%s.EndCap%s" % (sketch, suffix))


def fillet_op(prev, sides):
    b = block(fillets=sides)
    op = Op("Fillet", UUID["Fillet"], b, "a fillet of the chain of the top's front and back edges")
    for side in sides:
        edge = "top/%s[left|right]" % side
        op.create("R%s[left|right]" % side, [("prev", edge)], "")
    return op


# ---------------------------------------------------------------------------------------------------------
# The scenarios. Each returns (description, old ops, new ops, overrides): overrides map an old key to its
# right answer in the new body when that is not the cell of the same key, and a new key to its answer in
# the old body: a key, "ambiguous" or "lost".


def positions(**kw):
    POSITIONS.clear()
    POSITIONS.update({"left": 0.0, "right": 100.0})
    POSITIONS.update(kw)


def scenario_dimension(variant):
    positions()
    blk = block_op()
    depth = {"old": 10, "new": 14}[variant]
    b = block(pockets=[Pocket("p", 0)])
    pocket = Op("Pocket", UUID["Pocket"], b, "a pocket %d deep in the top" % depth)
    pocket_faces(pocket, Pocket("p", 0), "Sketch001", "top[left|right]")
    return [blk, pocket]


def scenario_split2(variant):
    positions(s1={"old": 40.0, "new": 55.0}[variant])
    blk = block_op()
    slot = slot_op("Slot", UUID["Slot"], [Slot("s1")], blk, "Sketch001", [1],
                   description="a slot across the top, from the front to the back")
    return [blk, slot]


def scenario_split3(variant):
    positions(s1={"old": 25.0, "new": 30.0}[variant], s2={"old": 70.0, "new": 62.0}[variant])
    blk = block_op()
    slot = slot_op("Slot", UUID["Slot"], [Slot("s1"), Slot("s2")], blk, "Sketch001", [1, 5],
                   description="two slots across the top from one sketch of two rectangles")
    return [blk, slot]


def scenario_grow(variant):
    positions(s1=30.0, s2=65.0)
    blk = block_op()
    slots = [Slot("s1")] + ([Slot("s2")] if variant == "new" else [])
    slot = slot_op("Slot", UUID["Slot"], slots, blk, "Sketch001", [1, 5][:len(slots)],
                   description="slots across the top from one sketch: one rectangle, then two")
    return [blk, slot]


GROW_OVERRIDES = {
    "old": {"top[s1|right]": "ambiguous", "top/front[s1|right]": "ambiguous", "top/back[s1|right]": "ambiguous"},
    "new": {"top[s1|s2]": "top[s1|right]", "top[s2|right]": "top[s1|right]",
            "top/front[s1|s2]": "top/front[s1|right]", "top/front[s2|right]": "top/front[s1|right]",
            "top/back[s1|s2]": "top/back[s1|right]", "top/back[s2|right]": "top/back[s1|right]"},
}


def scenario_symmetric(variant):
    cyl_body = cylinder(False)
    cyl = Op("Cylinder", UUID["Cylinder"], cyl_body, "a cylinder: a circle padded; the lateral face closes on a seam")
    cyl.create("bottom", [], "Pad.StartCap")
    cyl.create("top", [], "Pad.EndCap")
    cyl.create("lateral", [], "Sketch001.Circle1")
    b = cylinder(True)
    radius = {"old": 3, "new": 5}[variant]
    groove = Op("Groove", UUID["Groove"], b, "a groove of radius %d across the top, along the seam's diameter" % radius)
    groove.create("groove", [("prev", "top")], "Sketch002.Circle1")
    groove.piece("top[+x]", "top")
    groove.piece("top[-x]", "top")
    groove.piece("top[+x]/lateral", "top/lateral")
    groove.piece("top[-x]/lateral", "top/lateral")
    return [cyl, groove]


# The halves of the top and what bounds them only, mirror images whose names are alike: the right
# answer of each is ambiguous, in both directions.
SYMMETRIC = ["top[+x]", "top[-x]", "top[+x]/lateral", "top[-x]/lateral", "top[+x]/groove", "top[-x]/groove",
             "groove/lateral[+x,seam]", "groove/lateral[-x,seam]", "p+y", "m+y", "p-y", "m-y"]


def scenario_reorder(variant):
    positions(s1=40.0)
    blk = block_op()
    if variant == "old":
        slot = slot_op("Slot", UUID["Slot"], [Slot("s1")], blk, "Sketch001", [1],
                       description="a slot across the top")
        b = block([Slot("s1")], [Pocket("p", 1)])
        pocket = Op("Pocket", UUID["Pocket"], b, "a pocket in the top, right of the slot")
        pocket_faces(pocket, Pocket("p", 1), "Sketch002", "top[s1|right]")
        return [blk, slot, pocket]
    b = block(pockets=[Pocket("p", 0)])
    pocket = Op("Pocket", UUID["Pocket"], b, "a pocket in the top")
    pocket_faces(pocket, Pocket("p", 0), "Sketch002", "top[left|right]")
    slot = slot_op("Slot", UUID["Slot"], [Slot("s1")], pocket, "Sketch001", [1], pockets=[Pocket("p", 1)],
                   description="a slot across the top, now after the pocket")
    return [blk, pocket, slot]


def scenario_deleted(variant):
    positions(s1=40.0)
    blk = block_op()
    if variant == "old":
        slot = slot_op("Slot", UUID["Slot"], [Slot("s1")], blk, "Sketch001", [1],
                       description="a slot across the top")
        b = block([Slot("s1")], [Pocket("p", 1)])
        pocket = Op("Pocket", UUID["Pocket"], b, "a pocket in the top, right of the slot")
        pocket_faces(pocket, Pocket("p", 1), "Sketch002", "top[s1|right]")
        return [blk, slot, pocket]
    b = block(pockets=[Pocket("p", 0)])
    pocket = Op("Pocket", UUID["Pocket"], b, "a pocket in the top (the slot is deleted)")
    pocket_faces(pocket, Pocket("p", 0), "Sketch002", "top[left|right]")
    return [blk, pocket]


DELETED_OVERRIDES = {
    "old": {"top[left|s1]": "top[left|right]", "top[s1|right]": "top[left|right]",
            "top/front[left|s1]": "top/front[left|right]", "top/front[s1|right]": "top/front[left|right]",
            "top/back[left|s1]": "top/back[left|right]", "top/back[s1|right]": "top/back[left|right]"},
    "new": {"top[left|right]": "ambiguous", "top/front[left|right]": "ambiguous",
            "top/back[left|right]": "ambiguous"},
}


def scenario_pattern(variant):
    positions()
    blk = block_op()
    count = {"old": 3, "new": 4}[variant]
    pockets = [Pocket("p%d" % (k + 1), 0) for k in range(count)]
    b = block(pockets=pockets)
    pattern = Op("Pattern", UUID["Pattern"], b, "a linear pattern of %d pockets in the top" % count)
    for k, p in enumerate(pockets):
        pocket_faces(pattern, p, "Sketch001", "top[left|right]", instance=k + 1)
    return [blk, pattern]


def scenario_fillet(variant):
    positions(s1={"old": 45.0, "new": 60.0}[variant])
    blk = block_op()
    fil = fillet_op(blk, ("front", "back"))
    slot = slot_op("Slot", UUID["Slot"], [Slot("s1")], fil, "Sketch001", [1], fillets=("front", "back"),
                   description="a slot across the top, through both fillets")
    return [blk, fil, slot]


def scenario_new_split(variant):
    positions(s1=50.0)
    blk = block_op()
    through = variant == "new"
    slot = slot_op("Slot", UUID["Slot"], [Slot("s1", through)], blk, "Sketch001", [1],
                   description="a slot from the front, " + ("now through to the back" if through
                                                            else "stopping short of the back"))
    return [blk, slot]


NEW_SPLIT_OVERRIDES = {
    "old": {"top[left|right]": "ambiguous", "top/back[left|right]": "ambiguous"},
    "new": {"top[left|s1]": "top[left|right]", "top[s1|right]": "top[left|right]",
            "top/back[left|s1]": "top/back[left|right]", "top/back[s1|right]": "top/back[left|right]"},
}

SCENARIOS = [
    ("dimension", "a dimension-only change: a pocket made deeper", scenario_dimension, {}, []),
    ("split-2", "a slot splits the top in two; the slot moves", scenario_split2, {}, []),
    ("split-3", "two slots split the top in three; both move", scenario_split3, {}, []),
    ("split-grows", "the sketch of the slots gains a rectangle: the top in two pieces, then in three",
     scenario_grow, GROW_OVERRIDES, []),
    ("symmetric", "a groove splits a cylinder's top into two mirror halves; its radius changes",
     scenario_symmetric, {}, SYMMETRIC),
    ("reorder", "a slot and a pocket swap places in the history", scenario_reorder, {}, []),
    ("deleted", "the slot is deleted: its cells are lost, the pieces it cut are one again",
     scenario_deleted, DELETED_OVERRIDES, []),
    ("pattern", "a pattern of pockets goes from 3 instances to 4", scenario_pattern, {}, []),
    ("fillet-split", "a fillet of the top front and back edges, split later by a slot that moves",
     scenario_fillet, {}, []),
    ("new-split", "a slot open at the front is lengthened through the back: the top splits only in the new "
     "variant", scenario_new_split, NEW_SPLIT_OVERRIDES, []),
]


def natural(label):
    return [int(t) if t.isdigit() else t for t in re.split(r"(\d+)", label)]


def answers(from_op, to_op, overrides, symmetric):
    to_keys = set(to_op.body.faces) | set(to_op.body.edges) | set(to_op.body.vertices())
    out = {}
    for kind in KINDS:
        for key in from_op.numbering.order[kind]:
            label = "%s.%s" % (from_op.label, from_op.numbering.ids[key])
            if key in symmetric:
                right = "ambiguous"
            elif key in overrides:
                right = overrides[key]
            else:
                right = key if key in to_keys else "lost"
            if right not in ("ambiguous", "lost"):
                right = "%s.%s" % (to_op.label, to_op.numbering.ids[right])
            out[label] = {"key": key, "right": right}
    return dict(sorted(out.items(), key=lambda kv: natural(kv[0])))


def pairs(old_ops, new_ops):
    """The bodies that are the same body in the two variants, as the features say: the final results (the
    last operation's bodies, whatever the features), then each other body with the body of the other variant
    that the same feature made; a body left over is only in its variant. With the answers of the other
    bodies' cells (the final results' are the scenario's): the cell of the same key. Such a body is the
    same in both variants here (the edits are in the last feature, or change the order); one that changed
    would need answers of its own, so that is checked rather than assumed."""
    out = [{"old": old_ops[-1].label, "new": new_ops[-1].label, "pairing": "final_result"}]
    by_uuid = {op.uuid: op for op in new_ops[:-1]}
    taken = set()
    for op in old_ops[:-1]:
        other = by_uuid.get(op.uuid)
        if other is None:
            out.append({"old": op.label, "new": None, "pairing": "unpaired"})
            continue
        taken.add(other.uuid)
        for kind in ("faces", "edges"):
            mine, theirs = getattr(op.body, kind), getattr(other.body, kind)
            assert set(mine) == set(theirs), "%s: %s changed between the variants" % (op.label, kind)
        out.append({"old": op.label, "new": other.label, "pairing": "operation",
                    "old_to_new": answers(op, other, {}, []), "new_to_old": answers(other, op, {}, [])})
    for op in new_ops[:-1]:
        if op.uuid not in taken:
            out.append({"old": None, "new": op.label, "pairing": "unpaired"})
    return out


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for number, (name, description, make, overrides, symmetric) in enumerate(SCENARIOS):
        folder = os.path.join(out_dir, name)
        os.makedirs(folder, exist_ok=True)
        variants = {}
        for v, seed in (("old", 1000 + 2 * number), ("new", 1001 + 2 * number)):
            ops = make(v)
            doc = history("%s (%s variant)" % (description, v), ops, seed)
            variants[v] = ops
            with open(os.path.join(folder, v + ".json"), "w") as f:
                json.dump(doc, f, indent=1)
                f.write("\n")
        old_final, new_final = variants["old"][-1], variants["new"][-1]
        expected = {
            "description": description,
            "old": "old.json",
            "new": "new.json",
            "old_to_new": answers(old_final, new_final, overrides.get("old", {}), symmetric),
            "new_to_old": answers(new_final, old_final, overrides.get("new", {}), symmetric),
            "pairs": pairs(variants["old"], variants["new"]),
        }
        with open(os.path.join(folder, "expected.json"), "w") as f:
            json.dump(expected, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
