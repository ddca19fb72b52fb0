#!/usr/bin/env python3
"""Writes scenes/SampleScene.json: the whole playable scene.

The scene file is the source the game loads; this script is how we lay it out
(the chunk designs are easier to read and tweak as code). Run it from the
repository root after a change and commit both.
"""
import json
import math
import os
import sys

LAYER_DEFAULT, LAYER_UI, LAYER_ON_TOWER, LAYER_OFF_TOWER, LAYER_TOWER = 0, 5, 8, 9, 10
LAYER_OBSTACLE, LAYER_PLAYER, LAYER_MARKER, LAYER_COIN, LAYER_RAIL = 11, 12, 13, 14, 15

CHUNK_LEN = 60.0
TRACK_HALF = 5.0
# The road's edge: the rails' inner faces stand here (the road surface is 2 * TRACK_HALF + 1 wide).
ROAD_EDGE = TRACK_HALF + 0.5
# A rail's collider is a capsule lying along the road. Its round section meets the next
# rail's without an edge a sliding character could catch on (a backward knock would end
# the run), and it reaches far out into the grass, deeper than the largest sideways move
# the character makes in one step (its steering target is held within 100 units), so no
# drag can carry it through. Only the character collides with the Rail layer.
RAIL_RADIUS = 120.0
RAIL_OVERLAP = 2.0  # each rail runs this far past its stretch of road at both ends


def obj(name, position=None, rotation=None, scale=None, components=None, children=None, tag=None, layer=None,
        active=None):
    o = {"name": name}
    if tag is not None:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = list(position)
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale is not None:
        o["scale"] = list(scale) if isinstance(scale, (list, tuple)) else scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def comp(type_, enabled=None, **fields):
    c = {"type": type_}
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def place(template, position, name=None, rotation=None, scale=None):
    p = {"template": template, "position": list(position)}
    if name:
        p["name"] = name
    if rotation is not None:
        p["rotation"] = list(rotation)
    if scale is not None:
        p["scale"] = list(scale) if isinstance(scale, (list, tuple)) else scale
    return p


def mesh(mesh_name, material, shadow=True):
    return comp("MeshRenderer", mesh=mesh_name, material=material, castShadow=shadow)


def visual(name, mesh_name, material, position, scale, rotation=None, shadow=True):
    return obj(name, position=position, scale=scale, rotation=rotation, components=[mesh(mesh_name, material, shadow)])


# A dark navy outline: white text reads on any theme's sky, snow included.
def label(name, text, position, size=40, color=(1, 1, 1, 1), outline=(0.03, 0.05, 0.15, 0.7), scale=None, components=None,
          children=None, active=None, align="center"):
    comps = [comp("TextLabel", text=text, fontSize=size, color=list(color), outline=list(outline), align=align)]
    if components:
        comps += components
    return obj(name, position=position, scale=scale, components=comps, children=children, active=active)


def image(name, position, size, color, radius=0, components=None, children=None, scale=None, fill=False):
    fields = {"size": list(size), "color": list(color), "cornerRadius": radius}
    if fill:
        fields["fillScreen"] = True  # covers the whole window at any aspect
    comps = [comp("Image", **fields)]
    if components:
        comps += components
    return obj(name, position=position, scale=scale, components=comps, children=children)


def sprite(name, shape, position, size, color, rotation=None, components=None, children=None, scale=None):
    comps = [comp("Sprite", shape=shape, size=list(size), color=list(color))]
    if components:
        comps += components
    return obj(name, position=position, rotation=rotation, scale=scale, components=comps, children=children)


# ---------------------------------------------------------------- materials
MATERIALS = {
    "Road": [0.42, 0.45, 0.52, 1],
    "RoadEdge": [0.95, 0.95, 0.97, 1],
    "Grass": [0.47, 0.78, 0.38, 1],
    "Crate": [0.96, 0.68, 0.32, 1],
    "CrateMarker": [1.0, 0.85, 0.2, 1],
    "Wall": [0.91, 0.30, 0.38, 1],
    "WallTop": [1.0, 0.55, 0.55, 1],
    "Bar": [0.35, 0.45, 0.95, 1],
    "Post": [0.85, 0.88, 0.95, 1],
    "Coin": [1.0, 0.80, 0.15, 1],
    "Finish": [1.0, 1.0, 1.0, 1],
    "FinishGround": [0.55, 0.58, 0.66, 1],
    "Barrier": [0.98, 0.35, 0.25, 1],
    "Banner": [0.20, 0.22, 0.30, 1],
    "TruckCab": [0.25, 0.55, 0.95, 1],
    "TruckBed": [0.92, 0.92, 0.95, 1],
    "Wheel": [0.15, 0.15, 0.18, 1],
    "Tree": [0.30, 0.65, 0.35, 1],
    "Trunk": [0.55, 0.38, 0.25, 1],
    "Rail": [0.93, 0.94, 0.97, 1],
    "RailStripe": [0.95, 0.36, 0.30, 1],
}

# A look per band of levels: sky (the distance fades into it), road, ground and
# obstacle colours. A band names only what it changes; the rest carries over.
THEMES = [
    (1, "Meadow", [0.56, 0.80, 0.98, 1], {}),
    (10, "Dusk", [0.96, 0.66, 0.50, 1], {
        "Road": [0.50, 0.40, 0.40, 1], "RoadEdge": [1.0, 0.90, 0.70, 1],
        "Grass": [0.86, 0.70, 0.42, 1], "Tree": [0.62, 0.62, 0.28, 1], "Trunk": [0.45, 0.30, 0.22, 1],
        "Wall": [0.20, 0.58, 0.62, 1], "WallTop": [0.50, 0.85, 0.82, 1],
        "Bar": [0.55, 0.25, 0.60, 1], "Post": [0.98, 0.88, 0.78, 1],
        "Rail": [0.99, 0.92, 0.82, 1], "RailStripe": [0.20, 0.58, 0.62, 1],
        "FinishGround": [0.60, 0.50, 0.48, 1],
    }),
    # A deep winter sky over the snow: the horizon stays where the white ground meets it.
    (20, "Frost", [0.42, 0.62, 0.88, 1], {
        "Road": [0.30, 0.36, 0.48, 1], "RoadEdge": [0.75, 0.90, 1.0, 1],
        "Grass": [0.86, 0.91, 0.97, 1], "Tree": [0.18, 0.45, 0.40, 1], "Trunk": [0.40, 0.32, 0.30, 1],
        "Wall": [0.62, 0.30, 0.85, 1], "WallTop": [0.85, 0.70, 1.0, 1],
        "Bar": [0.95, 0.45, 0.20, 1], "Post": [0.88, 0.92, 1.0, 1],
        "Rail": [0.82, 0.88, 0.98, 1], "RailStripe": [0.62, 0.30, 0.85, 1],
        "FinishGround": [0.42, 0.48, 0.60, 1],
    }),
    (30, "Night", [0.20, 0.18, 0.40, 1], {
        "Road": [0.20, 0.20, 0.28, 1], "RoadEdge": [0.30, 0.95, 0.95, 1],
        "Grass": [0.22, 0.30, 0.42, 1], "Tree": [0.20, 0.55, 0.55, 1], "Trunk": [0.30, 0.25, 0.35, 1],
        "Wall": [1.0, 0.30, 0.65, 1], "WallTop": [1.0, 0.70, 0.90, 1],
        "Bar": [0.30, 0.95, 0.60, 1], "Post": [0.70, 0.75, 0.95, 1],
        "Rail": [0.45, 0.48, 0.70, 1], "RailStripe": [0.30, 0.95, 0.95, 1],
        "FinishGround": [0.30, 0.30, 0.40, 1],
    }),
]


def level_theme():
    skies = [{"fromLevel": lv, "sky": sky} for lv, _, sky, _ in THEMES]
    colours = [{"fromLevel": lv, "material": m, "color": c} for lv, _, _, cs in THEMES for m, c in sorted(cs.items())]
    return obj("LevelTheme", components=[comp("LevelTheme", skies=skies, colours=colours)])


# ---------------------------------------------------------------- templates


def box_template():
    return obj("Box", tag="Box", layer=LAYER_OFF_TOWER, components=[
        comp("PhysicsBody", mass=0.5, useGravity=False, isKinematic=True),
        comp("BoxCollider", size=[1, 0.5, 1], isTrigger=True, material={"friction": 0.4, "bounciness": 0.2}),
        comp("BoxBehaviour"),
    ], children=[
        visual("Body", "box", "Crate", (0, 0, 0), (0.96, 0.48, 0.96)),
        # A glow on the crate's lid: it flies with the box, and the landing shrinks and fades it.
        sprite("Glow", "box", (0, 0.245, 0), (1.04, 1.04), (1, 0.97, 0.78, 0.5), rotation=(90, 0, 0)),
        # Everything that marks a loose box, its ring on the ground included, goes
        # when the box is picked up: the ring never rides through the air.
        obj("Marker", children=[
            obj("Gem", position=(0, 0.75, 0), scale=(0.35, 0.35, 0.35), components=[
                mesh("sphere", "CrateMarker", shadow=False), comp("TriangleOnBoxBehaviour")]),
            sprite("GroundRing", "ring", (0, -0.23, 0), (1.8, 1.8), (1, 0.95, 0.6, 0.75), rotation=(90, 0, 0)),
        ]),
    ])


def coin_template():
    return obj("Coin", layer=LAYER_COIN, position=(0, 1.0, 0), components=[
        comp("SphereCollider", radius=0.7, isTrigger=True),
        comp("CoinBehaviour", CoinUi="@CoinUi"),
    ], children=[
        visual("Disc", "cylinder", "Coin", (0, 0, 0), (0.8, 0.12, 0.8), rotation=(90, 0, 0)),
    ])


def coin_ui_template():
    return obj("CoinUi", components=[comp("Sprite", shape="coin", size=[56, 56], color=[1, 0.82, 0.2, 1]),
                                     comp("CoinUiBehaviour")])


def wall(name, x0, x1, z, height=2.2, depth=0.8):
    cx, w = (x0 + x1) / 2, (x1 - x0)
    return obj(name, tag="Obstacle", layer=LAYER_OBSTACLE, position=(cx, height / 2, z), components=[
        comp("BoxCollider", size=[w, height, depth]),
    ], children=[
        visual("Block", "box", "Wall", (0, 0, 0), (w, height, depth)),
        visual("Cap", "box", "WallTop", (0, height / 2 + 0.06, 0), (w + 0.1, 0.12, depth + 0.1), shadow=False),
    ])


def bar(name, x0, x1, z, y, thickness=0.5):
    cx, w = (x0 + x1) / 2, (x1 - x0)
    posts = []
    for px in (x0, x1):
        if abs(px) >= TRACK_HALF - 0.01:
            posts.append(visual("Post", "cylinder", "Post", (px - cx, -y / 2, 0), (0.35, y, 0.35)))
    return obj(name, tag="Obstacle", layer=LAYER_OBSTACLE, position=(cx, y, z), components=[
        comp("BoxCollider", size=[w, thickness, thickness]),
    ], children=[visual("Beam", "box", "Bar", (0, 0, 0), (w, thickness, thickness))] + posts)


# The ground's collider spans the road and the grass beside it (local units of the
# road's scale). Only boxes that have left the tower meet it: they come to rest on
# the road or the grass instead of sinking through the world.
# Its top sits a few centimetres under the road's face: loose boxes stand on the
# road, and a gap keeps the physics from pairing each of them with the ground.
GROUND_COLLIDER = comp("BoxCollider", size=[7, 1, 1], center=[0, -0.05, 0])


# The grass runs from under the middle of the rails' barrier (so no face of it
# lies in the barrier's inner face, where the two would flicker) out to this x.
GRASS_INNER = ROAD_EDGE + 0.2
GRASS_OUTER = 38.5


def ground(length, z=0.0):
    width = 2 * TRACK_HALF + 1
    grass_x = (GRASS_INNER + GRASS_OUTER) / 2 / width
    grass_w = (GRASS_OUTER - GRASS_INNER) / width
    return obj("Ground", position=(0, -0.5, z), components=[mesh("box", "Road"), GROUND_COLLIDER],
               scale=(width, 1, length),
               children=[
                   visual("EdgeL", "box", "RoadEdge", (-0.5, 0.5, 0), (0.02, 0.04, 1), shadow=False),
                   visual("EdgeR", "box", "RoadEdge", (0.5, 0.5, 0), (0.02, 0.04, 1), shadow=False),
                   visual("GrassL", "box", "Grass", (-grass_x, 0.45, 0), (grass_w, 0.9, 1), shadow=False),
                   visual("GrassR", "box", "Grass", (grass_x, 0.45, 0), (grass_w, 0.9, 1), shadow=False),
               ])


def rails(length, z=0.0):
    """Both edges of a stretch of road: a low visible barrier and the collider that holds the character."""
    sides = []
    for name, side in (("RailL", -1), ("RailR", 1)):
        sides.append(obj(name, position=(side * ROAD_EDGE, 0, 0), children=[
            visual("Barrier", "box", "Rail", (side * 0.2, 0.3, 0), (0.4, 0.6, length), shadow=False),
            visual("Stripe", "box", "RailStripe", (side * 0.2, 0.64, 0), (0.44, 0.1, length), shadow=False),
            obj("Guard", tag="Rail", layer=LAYER_RAIL, position=(side * RAIL_RADIUS, 1.0, 0), rotation=(90, 0, 0),
                components=[comp("CapsuleCollider", radius=RAIL_RADIUS,
                                 height=length + 2 * RAIL_OVERLAP + 2 * RAIL_RADIUS,
                                 material={"friction": 0, "bounciness": 0})]),
        ]))
    return obj("Rails", position=(0, 0, z), children=sides)


def trees(seed):
    out = []
    for i in range(4):
        side = -1 if (i + seed) % 2 == 0 else 1
        z = -22 + i * 14 + (seed * 3) % 5
        x = side * (TRACK_HALF + 4 + ((i * 7 + seed) % 5))
        h = 2.5 + ((i * 5 + seed) % 3)
        out.append(tree(x, z, h))
    # The far field, seen beside the road in a wide window: more trees and bushes
    # out to where the ground meets the haze, so the grass is not an empty plane.
    for i in range(10):
        side = -1 if (i + seed) % 2 == 1 else 1
        z = -27 + i * 6 + (i * 5 + seed * 3) % 4
        x = side * (16 + ((i * 11 + seed * 7) % 29))
        if (i + seed) % 3 == 0:
            w = 1.6 + ((i + seed) % 3) * 0.5
            out.append(obj("Bush", position=(x, 0, z), children=[
                visual("Leaves", "sphere", "Tree", (0, w * 0.3, 0), (w, w * 0.7, w)),
            ]))
        else:
            out.append(tree(x, z, 2.5 + ((i * 3 + seed) % 4), 1.0 + ((i + seed * 2) % 3) * 0.25))
    return out


def tree(x, z, h, size=1.0):
    return obj("Tree", position=(x, 0, z), children=[
        visual("Trunk", "cylinder", "Trunk", (0, h * 0.25, 0), (0.4 * size, h * 0.5, 0.4 * size)),
        visual("Crown", "sphere", "Tree", (0, h * 0.5 + 1.0 * size, 0), (2.2 * size, 2.4 * size, 2.2 * size)),
    ])


def finish_trees():
    """Trees along both sides of the finish road, out past the trucks."""
    out = []
    for i in range(9):
        for side in (-1, 1):
            z = -6 + i * 8 + (3 if side > 0 else 0)
            x = side * (TRACK_HALF + 5 + ((i * 7 + (side > 0) * 3) % 6))
            out.append(tree(x, z, 2.5 + ((i + (side > 0)) % 3)))
            out.append(tree(side * (20 + (i * 13) % 22), z + 4, 3.0 + i % 3, 1.25))
    return out


def chunk(name, content, seed=0):
    """A level chunk: its own position midway between its two end markers."""
    half = CHUNK_LEN / 2
    return obj(name, components=[comp("LevelSpawner")], children=[
        obj("NearEnd", position=(0, 0, -half)),
        obj("FarEnd", position=(0, 0, half)),
        ground(CHUNK_LEN),
        obj("Content", children=content),
        obj("Scenery", children=trees(seed)),
        rails(CHUNK_LEN),
    ])


def boxes_row(z, xs, prefix="Box"):
    return [place("Box", (x, 0.25, z), name=prefix) for x in xs]


def coins_line(x, z0, z1, n):
    return [place("Coin", (x, 1.0, z0 + (z1 - z0) * i / max(1, n - 1)), name="Coin") for i in range(n)]


def chunk_rows():
    c = []
    for i, z in enumerate((-20, -8, 4, 16)):
        xs = (-2.5, 0, 2.5) if i % 2 == 0 else (-1.25, 1.25)
        c += boxes_row(z, xs)
    c += coins_line(0, -26, -22, 3)
    c += coins_line(-3.5, 20, 26, 3)
    return chunk("Chunk_Rows", c, seed=1)


def chunk_columns():
    c = []
    for i in range(6):
        c += boxes_row(-24 + i * 3.5, (-2.8,))
    for i in range(6):
        c += boxes_row(2 + i * 3.5, (2.8,))
    c += coins_line(0, -13, -7, 3)
    # Two thin pillars where the path crosses from one column to the other: a quick
    # crossing needs a steady hand, and more so the faster the run. A box between the
    # columns, just before the first pillar, leads the crossing past that pillar's
    # right side, so the crossing starts early instead of being left to the last moment.
    c += boxes_row(-3.5, (1.2,))
    c.append(wall("Pillar", -0.5, -0.2, -2))
    c.append(wall("Pillar", 0.2, 0.6, 0))
    return chunk("Chunk_Columns", c, seed=2)


def chunk_walls():
    c = [wall("Wall", -TRACK_HALF, -0.6, -12), wall("Wall", 0.6, TRACK_HALF, 14)]
    c += boxes_row(-20, (2.5,)) + boxes_row(-16, (2.5,)) + boxes_row(-12, (2.8,))
    c += boxes_row(2, (-2.5,)) + boxes_row(6, (-2.5,)) + boxes_row(10, (-2.8,))
    c += coins_line(3.2, -8, 0, 3) + coins_line(-3.2, 18, 26, 3)
    return chunk("Chunk_Walls", c, seed=3)


def chunk_bar():
    c = boxes_row(-24, (-1.5, 1.5)) + boxes_row(-18, (0,)) + boxes_row(-12, (-1.5, 1.5))
    # A bar at tower height over most of the road; the gap on the right spares a steady tower.
    c.append(bar("Bar", -TRACK_HALF, 1.6, 2, 7.0))
    c += boxes_row(10, (3.3,)) + boxes_row(14, (0,)) + boxes_row(18, (-2.5, 2.5))
    c += coins_line(3.3, -4, 6, 4)
    return chunk("Chunk_Bar", c, seed=4)


def chunk_lanes():
    # The divider's head stands well after the first boxes have led into the left lane, so
    # the choice of lane is made early; the lanes are wide enough for an unsteady hand.
    c = [wall("Divider", -0.25, 0.25, 0, height=1.4, depth=20)]
    c += boxes_row(-22, (-1.5,)) + boxes_row(-16, (-3.0,)) + boxes_row(-8, (-3.0,)) + boxes_row(0, (-3.0,))
    c += boxes_row(-4, (3.0,)) + boxes_row(4, (3.0,))
    c += coins_line(3.0, -18, -8, 4)
    c += [wall("Wall", -TRACK_HALF, -1.8, 22)]
    c += boxes_row(26, (1.5, 3.2))
    return chunk("Chunk_Lanes", c, seed=5)


def chunk_slalom():
    # The first two gates overlap by one unit, the last one leaves a gap: the weave gets
    # quicker as the level's speed rises, but it never asks for a dash.
    c = [wall("Gate", -TRACK_HALF, 0.5, -18), wall("Gate", -0.5, TRACK_HALF, 0), wall("Gate", -TRACK_HALF, -1.0, 16)]
    c += boxes_row(-14, (3.0,)) + boxes_row(-10, (2.0,))
    c += boxes_row(3, (-3.0,)) + boxes_row(6, (-2.0,))
    c += boxes_row(22, (3.0,)) + boxes_row(26, (2.0,))
    c += coins_line(3.0, -26, -22, 2) + coins_line(-3.0, -6, -2, 2)
    # Across the whole road, high: it trims only a tower of about 37 boxes or more.
    c.append(bar("HighBar", -TRACK_HALF, TRACK_HALF, 24, 20.0))
    return chunk("Chunk_Slalom", c, seed=6)


def start_chunk():
    c = boxes_row(14, (0,)) + boxes_row(19, (0,)) + boxes_row(24, (-1.5, 1.5))
    c += coins_line(0, 2, 8, 3)
    o = chunk("StartChunk", c, seed=0)
    o["position"] = [0, 0, 20]
    return o


# How far along the rung its plate's middle lies from the rung's old panel origin.
RUNG_PLATE_CENTRE = 2.3


def height_marker_template():
    # The rung's trigger fills the metre around its height so every box of a
    # passing tower touches the rung at its level; what shows is a tick on the
    # left rail and a label just inside the road (the rung's own renderer stays
    # off). A rung shows only once the character is near it and the tower reaches
    # within a rung or two of it, so the ladder climbs beside the tower.
    return obj("HeightMarker", layer=LAYER_MARKER, scale=(12, 0.04, 0.04), components=[
        comp("MeshRenderer", enabled=False, mesh="box", material="Finish", castShadow=False),
        comp("BoxCollider", size=[1, 25, 6], isTrigger=True),
        comp("HeightAnimation", ColorA=[1, 0.84, 0.2, 1]),
        # The rungs show as the tower reaches the line, once the run's HUD has gone.
        comp("HeightLabelReveal", revealDistance=6, aboveTop=1.5),
    ], children=[
        # The panel's origin is the middle of its dark plate, so the label reads
        # against the sky and the reached pop scales about the plate.
        obj("Panel", position=(round(-0.5 + RUNG_PLATE_CENTRE / 12, 6), 0, 0), scale=(1 / 12, 25, 25), components=[
            comp("Image", size=[2.05, 0.62], color=[0.05, 0.08, 0.2, 0.55], cornerRadius=0.16),
            # The plate fades with its label at the end of the run.
            comp("LabelPlate", plateAlpha=0.55),
        ], children=[
            # World labels are sized in world units: font size times the object's scale.
            # The rungs stand one unit apart; the largest label (font 60) stays under that.
            # A little in front of its plate, so the plate never hides it in the depth test.
            label("Label", "0 M", (-0.85, 0, -0.03), size=30, color=(1, 1, 1, 1), scale=(0.014, 0.014, 0.014),
                  align="left"),
            visual("Tick", "box", "Finish", (0.9 - RUNG_PLATE_CENTRE, 0, 0), (0.9, 0.07, 0.07), shadow=False),
        ]),
    ])


TRUCK_LANE_X = 3.9


def finish_template():
    sx, sz = 12.0, 0.6  # the finish object's scale; its y scale is the marker spacing

    def local(p):
        return (p[0] / sx, p[1], p[2] / sz)

    def lscale(s):
        return (s[0] / sx, s[1], s[2] / sz)

    return obj("FinishLine", tag="FinishLine", layer=LAYER_MARKER, position=(0, 0.02, 0), scale=(sx, 1, sz), components=[
        comp("BoxCollider", size=[1, 6, 1], center=[0, 3, 0], isTrigger=True),
        mesh("plane", "Finish", shadow=False),
        comp("InstantiateHeights", HeightsObj="@HeightMarker", TruckPosition="TruckSpot",
             TruckPrefab="@Trucks"),
    ], children=[
        obj("Banner", position=local((0, 0, -0.5)), scale=lscale((1, 1, 1)), children=[
            label("Label", "FINISH", (0, 0.6, 0), size=34, color=(1, 1, 1, 1), scale=(0.05, 0.05, 0.05)),
            visual("PostL", "cylinder", "Post", (-6.3, 0.0, 0), (0.3, 1.5, 0.3)),
            visual("PostR", "cylinder", "Post", (6.3, 0.0, 0), (0.3, 1.5, 0.3)),
        ]),
        # The road from the last chunk's far end (half a chunk before the line) to past the trucks.
        obj("Platform", position=local((0, 0, 15)), scale=lscale((1, 1, 1)), children=[
            obj("Surface", position=(0, -0.54, 0), scale=(2 * TRACK_HALF + 1, 1, 90),
                components=[mesh("box", "FinishGround"), GROUND_COLLIDER], children=[
                    visual("GrassL", "box", "Grass", (-2.0, 0.45, 0), (3.0, 0.9, 1), shadow=False),
                    visual("GrassR", "box", "Grass", (2.0, 0.45, 0), (3.0, 0.9, 1), shadow=False),
                ]),
            rails(90, z=0),
            # (Here rather than on the finish object, whose children the height markers count.)
            obj("Scenery", position=(0, 0, -15), children=finish_trees()),
        ]),
        obj("Barrier", position=local((0, 0.9, 4.0)), scale=lscale((2 * TRACK_HALF, 1.8, 0.4)),
            components=[mesh("box", "Barrier")]),
        # The convoy waits in the right lane, so the tower never hides the loading.
        obj("TruckSpot", position=local((TRUCK_LANE_X, 0, 19.0)), scale=lscale((1, 1, 1))),
    ])


def trucks_template(count=5):
    per_row, levels, lines = 3, 3, 4
    trucks = []
    for i in range(count):
        z = i * 6.5  # a convoy down the road; truck 0 nearest
        children = [
            visual("Cab", "box", "TruckCab", (0, 1.2, 2.3), (2.2, 1.8, 1.4)),
            visual("Bed", "box", "TruckBed", (0, 0.75, -0.6), (2.3, 0.3, 3.6)),
            visual("WheelFL", "cylinder", "Wheel", (-1.15, 0.4, 2.0), (0.8, 0.3, 0.8), rotation=(0, 0, 90)),
            visual("WheelFR", "cylinder", "Wheel", (1.15, 0.4, 2.0), (0.8, 0.3, 0.8), rotation=(0, 0, 90)),
            visual("WheelBL", "cylinder", "Wheel", (-1.15, 0.4, -1.6), (0.8, 0.3, 0.8), rotation=(0, 0, 90)),
            visual("WheelBR", "cylinder", "Wheel", (1.15, 0.4, -1.6), (0.8, 0.3, 0.8), rotation=(0, 0, 90)),
        ]
        if i == 0:
            # First slot (front-right, bottom layer); its scale is the step between slots.
            children.append(obj("FBR", position=(0.62, 1.05, 0.55), scale=(0.62, 0.34, 0.62)))
        trucks.append(obj("Truck%d" % i, position=(0, 0, z), active=False, children=children))
    return obj("Trucks", components=[comp("TruckController", MaxBoxSlotsByTruck=per_row * levels * lines,
                                          LevelAmount=levels, BoxAmountPerRow=per_row, LineAmount=lines,
                                          FBR="Truck0/FBR")], children=trucks)


# ---------------------------------------------------------------- scene objects

TOWER = dict(
    StableColor=[0.96, 0.68, 0.32, 1], InstableColor=[0.92, 0.16, 0.12, 1], FeverColor=[0.25, 0.95, 1.0, 1],
    topDrag=0.075, topForceScale=1.0, topWindScale=0.8, topWindSpeed=0.8, topBalanceLoss=0.5,
    drag=0.075, forceScale=0.5, zSway=0.075, stiffness=0.5, wobble=0.1,
    difficultyWindScale=0.1, difficultyWindSpeed=0.5, BreakDistanceZ=2.0,
    # The lean a box bears, from 18 degrees at the bottom to 3 at box 60: tall towers last.
    breakAngles=[[0, 18, 0, 0], [60, 3, 0, 0]],
)


def player():
    return obj("Player", tag="Player", layer=LAYER_PLAYER, position=(0, 0, 0), components=[
        # A drag across a wide window moves the runner fast: swept against the rails, it stops at them.
        comp("PhysicsBody", mass=1, useGravity=False, freezeRotation=[True, True, True], sweepRadius=0.4,
             sweepLayer=LAYER_RAIL),
        # No friction: brushing a wall's side slides along it instead of sticking.
        comp("CapsuleCollider", center=[0, 1.0, 0], radius=0.45, height=1.9,
             material={"friction": 0, "bounciness": 0}),
        comp("PlayerController", smoothness=0.5, SensivityFactor=2, Zspeed=10,
             PlayerAnimator="/Player/Model/Figure#Animator", OurHeightReached="/EndGameCanvas/HeightPanel"),
    ], children=[
        obj("TowerRoot", layer=LAYER_TOWER, position=(0, 1.1, 0.6), components=[
            comp("BoxCollider", size=[1.6, 1.5, 1.4], center=[0, -0.55, 0.35], isTrigger=True),
            comp("TowerController", scoreText="/InGameCanvas/TowerScore#TextLabel", character="/Player/Model",
                 firstRefBox="/Player/TowerRoot/FirstRefBox", SecondRefBox="/Player/TowerRoot/SecondRefBox",
                 debugBoxPrefab="@Box", **TOWER),
        ], children=[
            obj("FirstRefBox", position=(0, 0.45, 0)),
            obj("SecondRefBox", position=(0, 0.95, 0)),
        ]),
        obj("Shadow"),  # the renderer casts the character's soft shadow itself
        obj("Hands"),
        obj("Trail"),
        obj("Model", children=[obj("Figure", components=[comp("Animator")])]),
    ])


def main_camera():
    frames = [
        {"CurrentHeight": 0, "CamPosForThisFrame": [0, 8.5, -11], "CamRotationForThisFrame": [24, 0, 0]},
        {"CurrentHeight": 45, "CamPosForThisFrame": [0, 20, -30], "CamRotationForThisFrame": [20, 0, 0]},
        {"CurrentHeight": 90, "CamPosForThisFrame": [0, 34, -48], "CamRotationForThisFrame": [20, 0, 0]},
    ]
    return obj("Main Camera", tag="MainCamera", position=(0, 8.5, -11), rotation=(24, 0, 0), components=[
        comp("Camera", fieldOfView=60, nearClip=0.3, farClip=400, background=[0.56, 0.80, 0.98, 1]),
        comp("Global",
             CurrentLvl="/InGameCanvas/TopBar/Level", CurrentLvlMainMenu="/MainMenuCanvas/Level",
             ScoreHandler="/InGameCanvas/ScorePanel/Score", CoinUi="@CoinUi", warningUi="/InGameCanvas/Warning",
             EndLevelResult="/EndGameCanvas/ResultHolder/Result", CoinObj="/InGameCanvas/Coins",
             CoinObjMainMenu="/MainMenuCanvas/Coins", CurrentBoxNumberUi="/InGameCanvas/BoxCount",
             TargetColorNumeberIncreement=[1, 0.85, 0.2, 1], OurTower="/Player/TowerRoot",
             FeverText="/InGameCanvas/Fever/FeverText",
             Level1Prefabs=["@Chunk_Rows", "@Chunk_Columns", "@Chunk_Walls", "@Chunk_Bar", "@Chunk_Lanes",
                            "@Chunk_Slalom"],
             FinishLine="@FinishLine", NumberOfLevelPrefabsToSpawn=3, Player="/Player",
             LevelProgressionBar="/InGameCanvas/TopBar/Progress", MainMenuCanvas="/MainMenuCanvas",
             InGameCanvas="/InGameCanvas", EndGameCanvas="/EndGameCanvas", GameOverCanvas="/GameOverCanvas"),
        comp("CameraFollow", enabled=False, FollowedObject="/Player", Yoffset=8.5, Zoffset=-11, XDefaultoffset=0,
             enableFollow=True, OurTower="/Player/TowerRoot", Smoothness=0.12, RotationSmoothness=0.08,
             Xoffset=2.5, XSmoothness=0.1, OurFrameReferences=frames),
    ], children=[
        obj("StartButton", layer=LAYER_UI, position=(0, 0, 2), components=[
            comp("BoxCollider", size=[8, 8, 0.1], isTrigger=True),
            comp("StartGame", Slider="/MainMenuCanvas/HowToPlay/Hand"),
        ]),
        # The daily track's attempts, best of the day and its ghost.
        obj("DailyKeeper", components=[comp("DailyRunKeeper")]),
    ])


def screen_fill(name, color, components=None):
    """A full-window image: dims, flashes and tap-anywhere areas."""
    return image(name, (0, 0, 0), (720, 1280), color, components=components, fill=True)


def caption(name, text, position, size=22, color=(1, 1, 1, 1)):
    """A small label that says what a number next to it counts: white on a dark
    outline, so it reads over a bright sky or snow."""
    return label(name, text, position, size=size, color=color, outline=(0.05, 0.08, 0.2, 0.8))


def anchored(o, x, y):
    """Keeps a HUD element at its distance from a screen edge or corner (x, y in
    -1..1) when the window is wider or taller than the reference."""
    o.setdefault("components", []).append(comp("UiAnchor", anchor=[x, y]))
    return o


TOP, TOP_LEFT, TOP_RIGHT = (0, 1), (-1, 1), (1, 1)


def canvas(name, children, active=True, order=0):
    return obj(name, layer=LAYER_UI, active=active, components=[comp("Canvas", sortOrder=order)], children=children)


def coin_counter(name, position):
    return obj(name, position=position, children=[
        label("Count", "0", (30, 0, 0), size=42, align="left"),
        sprite("Icon", "coin", (-14, 0, 0), (46, 46), (1, 0.82, 0.2, 1)),
    ])


# The menu's setting pills: dark enough that their white text reads over the sky,
# the title and the scenery behind them.
PILL_BACKING = (0.05, 0.08, 0.2, 0.65)


def switch(name, key, caption, y):
    """An on/off switch for one of the player's stored switches; its label says which and how it is set."""
    return anchored(image(name, (-235, y, 0), (220, 52), PILL_BACKING, radius=26,
                          components=[comp("SettingToggle", Key=key, Caption=caption)], children=[
        label("State", caption + " ON", (0, 0, 0), size=26, color=(1, 1, 1, 0.95)),
    ]), *TOP_LEFT)


def main_menu():
    return canvas("MainMenuCanvas", [
        switch("Sound", "SoundOn", "SOUND", 590),
        switch("Music", "MusicOn", "MUSIC", 528),
        switch("Haptics", "HapticsOn", "HAPTICS", 466),
        # Off and three opacities of the daily track's ghosts, one press each.
        anchored(image("Ghosts", (235, 528, 0), (220, 52), PILL_BACKING, radius=26,
                       components=[comp("GhostSetting")], children=[
            label("State", "GHOSTS 40%", (0, 0, 0), size=26, color=(1, 1, 1, 0.95)),
        ]), *TOP_RIGHT),
        label("Title", "SWAYSTACK", (0, 372, 0), size=88, color=(1, 1, 1, 1), outline=(0.1, 0.15, 0.35, 0.8)),
        label("Subtitle", "stack high, sway low", (0, 306, 0), size=34, color=(1, 0.95, 0.8, 1),
              outline=(0.05, 0.08, 0.2, 0.85)),
        label("Level", "LEVEL : 1", (0, 230, 0), size=52, color=(1, 0.85, 0.25, 1)),
        # The records kept and what the next purchase needs.
        obj("Records", position=(0, 172, 0), components=[comp("MenuRecords")], children=[
            label("Best", "BEST 0   HEIGHT 0", (0, 0, 0), size=30, color=(1, 1, 1, 0.95)),
            label("Next", "NEXT:", (0, -36, 0), size=24, color=(1, 0.95, 0.75, 0.95)),
        ]),
        # Above the middle of the screen, which a tap to start is free to hit.
        menu_button("Daily", (-80, 68, 0), (380, 84), (0.95, 0.45, 0.2, 0.9),
                    comp("DailyButton", LevelLabel="/MainMenuCanvas/Level"), [
            label("Caption", "DAILY TRACK", (0, 13, 0), size=32),
            label("Standing", "LEVEL 1  TRIES 0  STREAK 0", (0, -21, 0), size=19, color=(1, 1, 1, 0.9)),
        ]),
        menu_button("Shop", (195, 68, 0), (140, 84), (0.2, 0.55, 0.95, 0.9),
                    comp("ShopButton", Panel="/ShopCanvas/Panel", Action="open"), [
            label("Caption", "SHOP", (0, 0, 0), size=34),
        ]),
        anchored(coin_counter("Coins", (200, 580, 0)), *TOP_RIGHT),
        # Above the runner's head, so the moving hand never covers the runner.
        sprite("HowToPlay", "box", (0, -110, 0), (420, 36), (1, 1, 1, 0.55), children=[
            sprite("Hand", "hand", (0, -20, 0), (110, 110), (1, 1, 1, 1), components=[
                comp("HowToPlay", leftTarget=-150, RightTarget=150)]),
        ]),
        label("TapToStart", "TAP TO START", (0, -420, 0), size=58, components=[comp("AnimateTapToContinue")]),
    ], order=1)


def menu_button(name, position, size, color, behaviour, children):
    """A rounded button of the menu; its behaviour takes the press, so the tap does not start the run."""
    return image(name, position, size, color, radius=size[1] / 2, components=[behaviour], children=children)


def shop_button(name, action, position, size, color, text, text_size=36):
    return menu_button(name, position, size, color, comp("ShopButton", Panel="/ShopCanvas/Panel", Action=action), [
        label("Caption", text, (0, 0, 0), size=text_size),
    ])


def shop():
    """The shop's page: one item at a time, previewed, with its price and a buy or wear button."""
    return canvas("ShopCanvas", [
        # Swallows every press that misses a button, so nothing reaches the run's start.
        screen_fill("Dim", (0.03, 0.04, 0.1, 0.3), components=[comp("ShopButton", Panel="/ShopCanvas/Panel", Action="")]),
        # Above the runner, who wears the outfit looked at: the preview.
        image("Panel", (0, 200, 0), (600, 640), (0.12, 0.14, 0.25, 0.94), radius=36, components=[
            comp("ShopPanel", Page="/ShopCanvas", ItemName="/ShopCanvas/Panel/Name", ItemKind="/ShopCanvas/Panel/Kind",
                 ItemState="/ShopCanvas/Panel/State", Coins="/ShopCanvas/Panel/Coins",
                 Action="/ShopCanvas/Panel/Act", SwatchMain="/ShopCanvas/Panel/SwatchMain",
                 SwatchAccent="/ShopCanvas/Panel/SwatchAccent"),
        ], children=[
            label("Title", "SHOP", (0, 268, 0), size=56, color=(1, 0.85, 0.3, 1)),
            coin_counter("Coins", (-30, 210, 0)),
            label("Kind", "OUTFIT  1 / 10", (0, 155, 0), size=26, color=(1, 1, 1, 0.8)),
            label("Name", "CLASSIC", (0, 102, 0), size=54),
            sprite("SwatchMain", "box", (-62, 0, 0), (110, 110), (1, 1, 1, 1)),
            sprite("SwatchAccent", "box", (62, 0, 0), (110, 110), (1, 1, 1, 1)),
            label("State", "OWNED", (0, -92, 0), size=28, color=(1, 0.95, 0.75, 1)),
            shop_button("Prev", "prev", (-210, 0, 0), (96, 96), (1, 1, 1, 0.2), "<", 52),
            shop_button("Next", "next", (210, 0, 0), (96, 96), (1, 1, 1, 0.2), ">", 52),
            shop_button("Act", "act", (0, -170, 0), (340, 80), (0.2, 0.75, 0.35, 0.95), "BUY"),
            shop_button("Back", "close", (0, -262, 0), (240, 64), (1, 1, 1, 0.2), "BACK", 30),
        ]),
    ], active=True, order=5)


def in_game():
    return canvas("InGameCanvas", [
        screen_fill("Warning", (0.95, 0.1, 0.1, 0.0)),
        # A deep cyan: at its blink's 0.25 it tints the picture instead of washing it milky.
        screen_fill("FeverGlow", (0.0, 0.55, 0.9, 0.0)),
        anchored(obj("TopBar", position=(0, 560, 0), children=[
            image("Plate", (0, 0, 0), (540, 64), (0, 0, 0, 0.25), radius=30),
            caption("LevelCaption", "LV", (-236, 0, 0), size=22),
            # The number begins a space after "LV" and grows to the right, so a
            # level of any width reads "LV 100" instead of running over the caption.
            label("Level", "1", (-206, 0, 0), size=36, align="left"),
            # Its left end clear of a three-digit level.
            obj("Progress", position=(44, 0, 0),
                components=[comp("Slider", minValue=0, maxValue=1, value=0, size=[320, 22],
                                 backColor=[1, 1, 1, 0.35], fillColor=[1, 0.85, 0.2, 1])]),
        ]), *TOP),
        # The window draws its pause control here while a run is on.
        anchored(obj("Pause", position=(-300, 470, 0), components=[comp("PauseButton", size=[84, 84])]), *TOP_LEFT),
        anchored(coin_counter("Coins", (230, 470, 0)), *TOP_RIGHT),
        anchored(obj("ScorePanel", position=(0, 440, 0), children=[
            label("Score", "0", (0, 0, 0), size=70, children=[
                image("Bar", (0, -40, 0), (260, 8), (1, 1, 1, 0.0), radius=4),
                label("Multiplier", "", (0, -70, 0), size=44, color=(1, 0.85, 0.2, 0.0)),
            ]),
            caption("ScoreCaption", "SCORE", (0, 52, 0)),
        ]), *TOP),
        anchored(label("BoxCount", "0", (-260, 330, 0), size=76, color=(1, 1, 1, 1)), *TOP_LEFT),
        anchored(caption("BoxCaption", "BOXES", (-260, 275, 0), size=24, color=(1, 1, 1, 0.85)), *TOP_LEFT),
        # Grows every second by the boxes carried: what carrying a tall tower earns.
        anchored(label("TowerScore", "- 0 -", (260, 330, 0), size=44, color=(1, 1, 1, 0.9)), *TOP_RIGHT),
        anchored(caption("TowerCaption", "TOWER BONUS", (260, 282, 0), size=20), *TOP_RIGHT),
        anchored(obj("Fever", position=(0, 330, 0), children=[
            obj("FeverSlider", position=(0, -50, 0), components=[
                comp("Slider", minValue=0, maxValue=1, value=0, size=[300, 16], backColor=[0, 0, 0, 0.3],
                     fillColor=[0.25, 0.95, 1.0, 1])]),
            # Sized to stand clear of a three-digit box count and tower bonus on a narrow window.
            label("FeverText", "FEVER!", (0, 0, 0), size=54, color=(0.3, 0.95, 1, 1), scale=(0, 0, 0),
                  components=[comp("FeverController", NumberText="/InGameCanvas/BoxCount", DefaultScale=1,
                                   TowerController="/Player/TowerRoot",
                                   TopDragFever=0.075, TopForceScaleFever=1, TopWindScaleFever=0.4,
                                   TopWindSpeedFever=0.8, TopBalanceLossFever=0.5, DragFever=0.075,
                                   ForceScaleFever=0.5, ZswayFever=0.075, StifnessFever=0.5, WobbleFever=0.1,
                                   DifficultyWindScaleFever=0.05, DifficulyWindSpeedFever=0.5,
                                   FeverSlider="/InGameCanvas/Fever/FeverSlider",
                                   FeverBackground="/InGameCanvas/FeverGlow",
                                   perfectmessage="/InGameCanvas/Perfect")]),
        ]), *TOP),
        # Above the tower's middle, rising toward the fever row: never over the runner.
        label("Perfect", "PERFECT!", (0, 140, 0), size=64, color=(1, 0.9, 0.3, 0.0),
              components=[comp("PerfectmESSAGE")]),
    ], active=False, order=2)


def tap_area():
    """The continue control: a tap anywhere on the screen."""
    return screen_fill("TapArea", (1, 1, 1, 0), components=[comp("TapToContinueButton")])


# Where the score panel comes to rest on the result screen (the result slides it
# down to this local y); the result panel is laid out around it, so the score
# shows once, inside the panel.
SCORE_PANEL_REST_Y = -350
RESULT_Y = -285  # the result panel's centre


def end_game():
    def rel(y):
        return y - RESULT_Y

    return canvas("EndGameCanvas", [
        # A little left of the middle: the coins that fly from the trucks (in the right
        # lane) to the coin counter at the top right pass to its right.
        image("HeightPanel", (-60, 250, 0), (320, 150), (1, 1, 1, 0.0), radius=24, components=[
            comp("HeightTextAnim", Golden=[1, 0.8, 0.15, 1])], children=[
            label("Height", "0M", (0, 12, 0), size=86, color=(0.2, 0.25, 0.4, 0.0), outline=(0.1, 0.1, 0.2, 0.9)),
            label("Best", "BEST:0M", (0, -52, 0), size=30, color=(0.35, 0.4, 0.55, 0.0), outline=(0, 0, 0, 0)),
        ]),
        obj("ResultHolder", position=(0, RESULT_Y, 0), children=[
            # Waits beyond the right edge of the widest window, then slides in.
            image("Result", (2400, 0, 0), (600, 490), (0.12, 0.14, 0.25, 0.92), radius=36,
                  components=[comp("EndLevelResult")], children=[
                      label("BestScore", "BEST SCORE : 0", (0, rel(-215), 0), size=32, color=(1, 0.85, 0.3, 1)),
                      obj("CoinsRow", position=(0, rel(-150), 0), children=[
                          label("Coins", "0", (20, 0, 0), size=46, align="left"),
                          sprite("Icon", "coin", (-30, 0, 0), (52, 52), (1, 0.82, 0.2, 1)),
                      ]),
                      # The score itself is the score panel, which comes to rest in the
                      # panel's middle; this label keeps its text for the record only.
                      label("Score", "SCORE : 0", (0, rel(SCORE_PANEL_REST_Y), 0), size=54,
                            color=(1, 1, 1, 0), outline=(0, 0, 0, 0)),
                      label("Title", "LEVEL COMPLETE", (0, rel(-82), 0), size=44, color=(0.6, 1, 0.6, 1)),
                      # The continue control slides in with the panel, so a tap while
                      # the character brakes or the trucks load cannot skip the result.
                      label("Continue", "TAP TO CONTINUE", (0, rel(-490), 0), size=38,
                            components=[comp("AnimateTapToContinue")]),
                      tap_area(),
                  ]),
        ]),
    ], active=False, order=3)


def game_over():
    return canvas("GameOverCanvas", [
        screen_fill("Dim", (0.05, 0.05, 0.12, 0.45)),
        obj("Prompts", components=[comp("TapToContinueBehaviour", TapToContinueText="/GameOverCanvas/Prompts/TapToContinue",
                                        TryAgainText="/GameOverCanvas/Prompts/TryAgain")], children=[
            # Sized so that the pulse (1.2 times) stays inside the narrowest window.
            label("TryAgain", "TRY AGAIN", (0, 160, 0), size=84, color=(1, 0.35, 0.3, 1)),
            label("TapToContinue", "TAP TO CONTINUE", (0, -380, 0), size=46),
        ]),
        tap_area(),
    ], active=False, order=4)


def scene():
    templates = [box_template(), coin_template(), coin_ui_template(), height_marker_template(), finish_template(),
                 trucks_template(), chunk_rows(), chunk_columns(), chunk_walls(), chunk_bar(), chunk_lanes(),
                 chunk_slalom()]
    objects = [
        main_camera(),
        player(),
        obj("Backdrop", position=(0, -0.6, 200), scale=(400, 0.1, 1200),
            components=[mesh("box", "Grass", shadow=False),
                        # Level with the ground's collider, so a box that tumbles past the grass still lands.
                        comp("BoxCollider", size=[1, 11, 1])]),
        ground(40, z=-20),
        rails(40, z=-20),
        start_chunk(),
        main_menu(), in_game(), end_game(), game_over(), shop(),
        level_theme(),
        obj("AdsManager", components=[comp("AdsManager", AdsKey="swaystack-local-7f3a", SimulatedFillRate=0.9,
                                           SimulatedLatency=0.8, InterstitialAutoClose=0)]),
    ]
    return {
        "uiReferenceResolution": [720, 1280],
        "layers": {
            "names": {"Default": 0, "UI": 5, "OnTower": 8, "OffTower": 9, "Tower": 10, "Obstacle": 11,
                      "Player": 12, "Marker": 13, "Coin": 14, "Rail": 15},
            # The rails hold the character and nothing else.
            "ignore": [[5, l] for l in (0, 5, 8, 9, 10, 11, 12, 13, 14)] +
                      [[LAYER_RAIL, l] for l in (0, 5, 8, 9, 10, 11, 13, 14, 15)] + [
                [8, 8], [8, 12], [8, 10], [8, 9], [8, 0],
                # A tower that collapses at game over is put on OffTower: its boxes fall
                # onto the ground, against each other and against the obstacles
                # (loose boxes are triggers).
                [9, 13], [9, 14], [9, 12],
                [10, 0], [10, 10], [10, 11], [10, 12], [10, 13], [10, 14],
                [12, 0], [13, 0], [13, 11], [13, 13], [13, 14], [14, 0], [14, 11], [14, 14],
            ],
        },
        "materials": MATERIALS,
        "templates": templates,
        "objects": objects,
    }


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    # Another path (a trial layout to play with --scene) may be given as the one argument.
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "scenes", "SampleScene.json")
    with open(path, "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")
    print("wrote", path)
