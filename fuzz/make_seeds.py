#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: a few valid inputs per
target and a few that sit just beside the limits. Run it again after changing
a format; libFuzzer grows its own corpus from these in a scratch folder."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(type_, length, counter=0):
    return struct.pack('<HHHIB', counter, 1, 1, length, type_)


def message(type_, payload=b''):
    return header(type_, len(payload) + 1) + payload


def object_record(id_, model, x=0.0, nodeid=0):
    body = struct.pack('<iB3ff16s3fI', id_, 1, x, 2.0, 3.0, 90.0, model.encode(), 1.0, 2.0, 3.0, nodeid)
    body += bytes(95 - len(body))
    check = 0
    for b in body:
        check ^= b
    return body + bytes([check])


def node_record(id_, x=0.0):
    return struct.pack('<i3f3f', id_, x, 0.0, 0.0, 50.0, 50.0, 50.0) + bytes(8)


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def write_request(name, data):
    write('server_requests', name, data)


point = struct.pack('<4f', 1.0, 0.0, -2.0, 600.0)
write_request('greeting', message(0))
write_request('whole_scene', message(1))
write_request('area', message(2, point))
write_request('nodes', message(3, point))
write_request('node_objects', message(4, struct.pack('<III', 2, 7, 9)))
write_request('node_objects_count_too_large', message(4, struct.pack('<II', 1000000, 7)))
write_request('area_short', message(2, point[:6]))
write_request('length_zero', header(0, 0))
write_request('length_max', header(0, 0xFFFFFFFF))
write_request('nan_inf', message(2, struct.pack('<4f', float('nan'), float('inf'), -float('inf'), -5.0)))
write_request('every_node', message(4, struct.pack('<I', 40) + b''.join(struct.pack('<I', i) for i in range(40))))
write_request('huge_radius', message(3, struct.pack('<4f', 0.0, 0.0, 0.0, 1e30)) + message(2, struct.pack('<4f', 0.0, 0.0, 0.0, 1e30)))
write_request('several', message(0) + message(2, point) + message(9) + message(4, struct.pack('<II', 1, 3)))

greeting = b'Welcome to the Voln Server v0.6.7 (May  4 2018)'
greeting = greeting + bytes(128 - len(greeting))
nodes = [node_record(1), node_record(2, 100.0)]
objects = [object_record(1, 'house_1', nodeid=1), object_record(2, 'tree_1', 5.0, 1),
           object_record(3, 'abcdefghijklmnop', 9.0, 2)]
write('viewer_replies', 'greeting', b'\x00' + message(0, greeting))
write('viewer_replies', 'greeting_twice', b'\x00' + message(0, greeting) * 2)
write('viewer_replies', 'greeting_truncated', b'\x00' + message(0, greeting)[:40])
write('viewer_replies', 'greeting_too_long', b'\x00' + message(0, greeting + greeting))
write('viewer_replies', 'nodes', b'\x01' + message(3, struct.pack('<I', 2) + b''.join(nodes)))
write('viewer_replies', 'nodes_empty', b'\x01' + message(3, struct.pack('<I', 0)) * 3)
write('viewer_replies', 'nodes_count_too_large', b'\x01' + message(3, struct.pack('<I', 0xFFFFFFFF) + nodes[0]))
write('viewer_replies', 'objects', b'\x02' + message(4, struct.pack('<I', 3) + b''.join(objects)))
write('viewer_replies', 'objects_truncated', b'\x02' + message(4, struct.pack('<I', 3) + b''.join(objects))[:200])
write('viewer_replies', 'area', b'\x03' + message(2, struct.pack('<I', 3) + b''.join(objects)) * 2)
write('viewer_replies', 'area_count_larger', b'\x03' + message(2, struct.pack('<I', 0x7FFFFFFF) + objects[0]))
write('viewer_replies', 'whole_scene', b'\x04' + message(1, struct.pack('<I', 2) + b''.join(objects[:2])))
write('viewer_replies', 'whole_scene_empty', b'\x04' + message(1, struct.pack('<I', 0)))
write('viewer_replies', 'whole_scene_garbage', b'\x04' + bytes(range(256)) * 3)
write('viewer_replies', 'objects_count_larger', b'\x02' + message(4, struct.pack('<I', 50) + objects[0]))

cube = ['# cube', 'o cube']
cube += ['v %g %g %g' % (x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
cube += ['vt %g %g' % (u / 4, v / 4) for u in range(4) for v in range(4)][:14]
cube += ['vn 1 0 0', 'vn -1 0 0', 'vn 0 1 0', 'vn 0 -1 0', 'vn 0 0 1', 'vn 0 0 -1']
faces = [(1, 2, 4), (1, 4, 3), (5, 7, 8), (5, 8, 6), (1, 5, 6), (1, 6, 2),
         (3, 4, 8), (3, 8, 7), (1, 3, 7), (1, 7, 5), (2, 6, 8), (2, 8, 4)]
cube += ['f %d/%d/%d %d/%d/%d %d/%d/%d' % (a, a, 1 + i // 2, b, b, 1 + i // 2, c, c, 1 + i // 2)
         for i, (a, b, c) in enumerate(faces)]
cube_text = ('\n'.join(cube) + '\n').encode()
for target in ('obj_parser', 'mesh_half_extents'):
    write(target, 'cube', cube_text)
    write(target, 'quad_and_comment', b'v 0 0 0 # corner\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n'
          b'f 1/1/1 2/1/1 3/1/1 4/1/1\n')
    write(target, 'out_of_range', b'v 1 2 3\nvt 0 0\nvn 0 1 0\nf 1/1/1 2/1/1 -1/1/1\nf 9/9/9 1/1/1 1/1/1\n'
          b'f 1//1 1/1 1\nf 0x1/1/1 1/1/1 1/1/1\nf 99999999999999999999/1/1 1/1/1 1/1/1\n')
    write(target, 'negative_and_fourth', b'v -1 -2 -3\nv 4 5 6 7\nv nan inf -inf\nv 1e39 2 3\n')
    write(target, 'long_words', b'x' * 300 + b' v 1 2 3\n' + b'v' + b' ' * 300 + b'5 6 7\n')

write('settings_reader', 'full', b'''<?xml version="1.0"?>
<Settings>
  <Net><IP value="127.0.0.1"/><Port value="27000"/><Ping min="100" max="300"/><ShowClients value="0"/>
    <VerboseNetErrors value="1"/></Net>
  <Voln><Size width="20" height="20"/><ShowField value="1"/><ObjectsLimit value="100"/><Seed value="7"/></Voln>
  <Probabilities><Hydrant probability="0.3"/><Roof probability="0.5"/></Probabilities>
</Settings>
''')
write('settings_reader', 'odd_values', b'<Settings><Net><Port value="92536"/><Ping min="-1" max="0x10"/>'
      b'<IP value="256.1.1.1"/></Net><Voln><Size width="99999999999" height="-5"/>'
      b'<ObjectsLimit value="-1"/></Voln><Probabilities><Roof probability="nan"/></Probabilities></Settings>')
write('settings_reader', 'empty_root', b'<Settings/>')

write('preset_placement', 'town_block', b"""<Fuzz roof="0.5">
<VariantsList><L id="green" value="tree @trees"/><L id="trees" value="tree car"/></VariantsList>
<Roofs><R building="house" y="3" variants="flat tall"/></Roofs>
<RoofPresets><R name="flat.xml"><Preset><E><Model variants="tree"/><Transform><Translate x="1"/></Transform></E></Preset></R>
<R name="tall.xml"><Preset><E><Model variants="shed"/></E></Preset></R></RoofPresets>
<Preset width="2" height="3">
 <E name="h"><Model variants="house shed @green"/><Transform><Translate x="5" y="0" z="-5"/><Rotate y="0 90 180 270"/></Transform></E>
 <E depend="h"><Transform><Translate x="-5"/></Transform></E>
 <E inverse-depend="h" probability="0.25"><Model variants="car"/></E>
 <E probability="0.75"><Model variants="@green  @trees "/></E>
</Preset></Fuzz>""")
write('preset_placement', 'cycles', b"""<Fuzz roof="1">
<VariantsList><L id="a" value="@a @a"/><L id="b" value="@c x"/><L id="c" value="@b"/><L id="" value="@"/></VariantsList>
<Roofs><R building="house" variants="self"/></Roofs>
<RoofPresets><R name="self.xml"><Preset><E><Model variants="house house"/></E><E><Model variants="house"/></E></Preset></R></RoofPresets>
<Preset><E><Model variants="@a @b @c @ @@"/></E><E name="x" depend="x"/><E><Model variants="house"/></E></Preset></Fuzz>""")
write('preset_placement', 'odd_models', b"""<Fuzz><Preset><E><Model variants="odd nomesh unknown abcdefghijklmnopq"/></E>
<E><Model variants=""/><Transform><Rotate y="nan inf -1e39"/><Translate x="1e39" y="-nan"/></Transform></E></Preset></Fuzz>""")


# Inputs beside the faults the suite has planted or met, kept with the
# regressions so each target's folder holds its own sharp cases.
def write_regression(target, name, data):
    folder = os.path.join(HERE, 'regressions', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# A request cut right after its length, then a whole one: framing must wait,
# never answer the half.
write_regression('server_requests', 'half_header_then_whole',
                 header(2, 17)[:7] + message(0) + message(4, struct.pack('<I', 0xFFFFFFFF)))
# Counts at the 32-bit limit over one record: no reader may trust them for an allocation.
write_regression('viewer_replies', 'nodes_count_at_the_limit_twice',
                 b'\x01' + message(3, struct.pack('<I', 0xFFFFFFFF) + nodes[0]) * 2)
# Face indices past the end, zero and far below the start, in one face each.
write_regression('obj_parser', 'indices_beside_every_end',
                 b'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\nf 0 1 2\nf -4 -1 -2\nf -1 -2 -3 -4 -5\nf 1/2/3\n')
# Coordinates beyond float, NaN first: every half-extent still >= 0.
write_regression('mesh_half_extents', 'nan_first_then_beyond_float',
                 b'v nan nan nan\nv 1e39 -1e39 3.4e38\nv -inf 0 0\n')
# Numbers beyond int and beside the field-size bound.
write_regression('settings_reader', 'sizes_beyond_int',
                 b'<Settings><Voln><Size width="4097" height="18446744073709551617"/></Voln>'
                 b'<Net><Port value="-65536"/><Ping min="2147483648" max="-2147483649"/></Net></Settings>')
