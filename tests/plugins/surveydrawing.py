# Writes survey drawings as surveyors' CAD writes them, with ezdxf: five plots along a street
# in a local coordinate system, each with a 1.5 m jog in its back fence, its front corner
# 0.6-0.8 m from the neighbour's, its back corner drawn again by the neighbour 1.5 cm away,
# and a house whose corner stands 3.4 m from the plot's. Every plot corner carries its number
# (н1, 2, т123, 4а, н5/2, 6.1, ...) beside it, placed where it clears the other points, as
# label placement does; twin corners carry one. Markers: POINT, CIRCLE, a block with the
# number as its attribute, or none. One drawing for each DXF version and text height.
#
# Placed "moved" (the default), a label the CAD set up and to the right of its point where
# another point stands nearer it is moved to the clearest of eight ways round; placed "cad",
# every label stays where the CAD sets it, at one offset up and to the right, neighbours or not.
#
# Arguments: the folder, the marker kind, the seed, the placement. Beside each drawing <name>.dxf a file
# <name>.txt holds the labelled corners, "x y name" a line, and the number of labels first.
import math
import os
import random
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment

folder, markers, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
placement = sys.argv[4] if len(sys.argv) > 4 else 'moved'
LETTER = 0.7


def plots(gaps):
    """The plots' contours and houses in the street's frame, and the corners to label."""
    contours, houses, labelled = [], [], []
    right, depth = 0.0, 40.0
    back_right = None
    for i in range(5):
        width = 20.0 + 3.0 * (i % 3)
        left = right + gaps[i] if i else 0.0
        right = left + width
        middle = left + width / 2.0
        front_left, front_right = (left, 0.0), (right, 0.0)
        jog_low, jog_high = (middle, depth), (middle, depth + 1.5)
        if back_right:
            back_left = (back_right[0] + 0.012, back_right[1] - 0.009)
        else:
            back_left = (left, depth + 1.5)
        corners = [front_left, front_right, (right, depth), jog_low, jog_high, back_left]
        contours.append(corners)
        labelled += corners if not back_right else corners[:5]
        house = (left + 2.4, 2.4)
        houses.append([house, (house[0] + 8, house[1]), (house[0] + 8, house[1] + 10), (house[0], house[1] + 10)])
        back_right = (right, depth)
        depth -= 1.5
    return contours, houses, labelled


def turn(point, angle, origin):
    c, s = math.cos(angle), math.sin(angle)
    return (origin[0] + point[0] * c - point[1] * s, origin[1] + point[0] * s + point[1] * c)


def box(anchor, width, height, horizontal, vertical, angle):
    x0 = {0: 0.0, 1: -width / 2, 2: -width}[horizontal]
    y0 = {0: 0.0, 1: -height / 2, 2: -height}[vertical]
    return [turn((x, y), angle, anchor) for x, y in
            [(x0, y0), (x0 + width, y0), (x0 + width, y0 + height), (x0, y0 + height)]]


def distance_to_box(p, corners):
    # The box is convex: inside when on the left of every edge.
    inside = all((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) >= 0
                 for a, b in zip(corners, corners[1:] + corners[:1]))
    if inside:
        return 0.0
    best = float('inf')
    for a, b in zip(corners, corners[1:] + corners[:1]):
        dx, dy = b[0] - a[0], b[1] - a[1]
        t = max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy))
    return best


def place(point, others, name, height, angle, rng):
    """Where a label goes: up and to the right of its point, as the CAD puts it, unless another
    point stands nearer the label there than its own; then of eight ways round the point the one
    that keeps clearest of the others."""
    offset = height * (0.5 if placement == 'cad' else rng.uniform(0.3, 0.8))
    width = len(name) * LETTER * height
    best = None
    for step in [1] + list(range(8)):
        way = step * math.pi / 4
        dx, dy = math.cos(way), math.sin(way)
        horizontal = 0 if dx > 0.3 else 2 if dx < -0.3 else 1
        vertical = 0 if dy > 0.3 else 2 if dy < -0.3 else 1
        anchor = turn((offset * dx, offset * dy), angle, point)
        corners = box(anchor, width, height, horizontal, vertical, angle)
        clear = min(min(distance_to_box(o, corners), math.dist(o, anchor)) for o in others)
        if best is None or clear > best[0] + 1e-9:
            best = (clear, anchor, horizontal, vertical)
        if step == 1 and (placement == 'cad' or clear > offset * 1.2):
            break
    return best[1:]


ALIGN = {(0, 0): 'BOTTOM_LEFT', (1, 0): 'BOTTOM_CENTER', (2, 0): 'BOTTOM_RIGHT', (0, 1): 'MIDDLE_LEFT',
         (1, 1): 'MIDDLE_CENTER', (2, 1): 'MIDDLE_RIGHT', (0, 2): 'TOP_LEFT', (1, 2): 'TOP_CENTER',
         (2, 2): 'TOP_RIGHT'}
FORMS = ['н{}', '{}', 'т{}', '{}а', 'н{}/2', '{}.1']


def write(version, height, street, text_turns, rng, name):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    if markers == 'block':
        mark = doc.blocks.new(name='PT')
        mark.add_circle((0, 0), 0.15 * height)
        mark.add_attdef('N', (0.3, 0.3), dxfattribs={'height': height})
    gaps = [rng.uniform(0.6, 0.8) for _ in range(5)]
    contours, houses, labelled = plots(gaps)
    origin = (rng.uniform(10000, 90000), rng.uniform(10000, 90000))
    world = lambda ring: [turn(p, street, origin) for p in ring]
    contours, houses, labelled = [world(c) for c in contours], [world(h) for h in houses], world(labelled)
    every = [p for ring in contours + houses for p in ring]
    for ring in contours + houses:
        if version == 'R12':
            msp.add_polyline2d(ring, close=True)
        else:
            msp.add_lwpolyline(ring, close=True)
    for i, ring in enumerate(contours):
        centre = (sum(p[0] for p in ring) / len(ring), sum(p[1] for p in ring) / len(ring))
        msp.add_text(':ЗУ%d' % (i + 1), dxfattribs={'height': height, 'insert': centre})
    angle = street if text_turns else 0.0
    truth = []
    for k, point in enumerate(labelled, 1):
        label = FORMS[k % len(FORMS)].format(k if FORMS[k % len(FORMS)] != 'т{}' else 120 + k)
        others = [p for p in every if math.dist(p, point) > 0.05]
        anchor, horizontal, vertical = place(point, others, label, height, angle, rng)
        attribs = {'height': height, 'rotation': math.degrees(angle)}
        if markers == 'block':
            reference = msp.add_blockref('PT', point)
            entity = reference.add_attrib('N', label, insert=anchor, dxfattribs=attribs)
        else:
            if markers == 'point':
                msp.add_point(point)
            elif markers == 'circle':
                msp.add_circle(point, 0.25 * height)
            if version != 'R12' and k % 3 == 0:
                attachment = (2 - vertical) * 3 + horizontal + 1
                msp.add_mtext(label, dxfattribs={'char_height': height, 'insert': anchor,
                                                 'attachment_point': attachment,
                                                 'rotation': math.degrees(angle)})
                entity = None
            else:
                entity = msp.add_text(label, dxfattribs=attribs)
        if entity is not None:
            if (horizontal, vertical) == (0, 0) and k % 2:
                entity.dxf.insert = anchor
            else:
                entity.set_placement(anchor, align=TextEntityAlignment[ALIGN[(horizontal, vertical)]])
        for p in [q for q in every if math.dist(q, point) <= 0.05]:
            truth.append('%r %r %s' % (p[0], p[1], label))
    doc.saveas(os.path.join(folder, name + '.dxf'))
    with open(os.path.join(folder, name + '.txt'), 'w', encoding='utf-8') as out:
        out.write('%d\n' % len(labelled))
        out.write('\n'.join(truth) + '\n')


rng = random.Random(seed)
for version in ['R12', 'R2000', 'R2010']:
    for height in [1.0, 2.0, 3.0, 4.0]:
        street = rng.uniform(0, 2 * math.pi)
        write(version, height, street, height in (2.0, 4.0), rng,
              '%s-%s-%s-%g' % (markers, placement, version, height))
