# The whole-block copy decoded by an independent reader: Python's struct module with the
# published offsets.
import struct, sys
b = open(sys.argv[1], 'rb').read()
def u8(o): return b[o]
def u16(o): return struct.unpack_from('<H', b, o)[0]
def u32(o): return struct.unpack_from('<I', b, o)[0]
def i32(o): return struct.unpack_from('<i', b, o)[0]
def u64(o): return struct.unpack_from('<Q', b, o)[0]
def dt(o): return repr(struct.unpack_from('<d', b, o)[0])
def ss(o): return b[o + 1:o + 1 + b[o]].decode('cp1250')
ch = lambda base, size, c: base + (c - 1) * size
mod = lambda n, off: 78 + (n - 1) * 31 + off
scr = lambda c, off: 80902 + (c - 1) * 328 + off
r = [
  ('len', len(b)), ('kind', u8(0)), ('size', u32(1)), ('stopped', u8(5)),
  ('rx', u64(6)), ('tx', u64(14)), ('tick', u32(22)), ('wrx', u32(26)), ('srate', u32(30)),
  ('wtx', u32(34)), ('rrate', u32(42)), ('recs', u32(66)), ('calls', u32(70)), ('regs', u32(74)),
  ('m3state', u8(mod(3, 0))), ('m3lq', u32(mod(3, 1))), ('m3err', u32(mod(3, 5))),
  ('m3sync', u32(mod(3, 9))), ('m3full', u32(mod(3, 13))), ('m3wd', u32(mod(3, 21))),
  ('m3wd2', u32(mod(3, 25))), ('m3link', u8(mod(3, 29))), ('m8tx', u8(mod(8, 30))),
  ('act1', u8(326)), ('act256', u8(581)), ('samples256', u32(ch(582, 4, 256))),
  ('paused2', u8(ch(1606, 1, 2))), ('level256', u16(ch(1862, 2, 256))),
  ('lmax256', u16(ch(2374, 2, 256))), ('lcount256', u32(ch(2886, 4, 256))),
  ('lsum256', u32(ch(3910, 4, 256))), ('play9', u8(ch(4934, 1, 9))),
  ('played9', u32(ch(5190, 4, 9))), ('listen', u8(6214)), ('trace', u16(6215)),
  ('tei7', u8(ch(6217, 1, 7))), ('crv7', u16(ch(6473, 2, 7))), ('autostop7', u8(ch(6985, 1, 7))),
  ('model256', u8(ch(13385, 1, 256))), ('lcd256_5', ss(13641 + 255 * 150 + 5 * 25)),
  ('lcd1_0', ss(13641)), ('pstate17_1', u8(52041 + 16 * 2 + 1)), ('ring5', u8(ch(52809, 1, 5))),
  ('dtmf256', ss(ch(54601, 33, 256))), ('clip3', ss(ch(63049, 17, 3))),
  ('k6loop', u32(67401)), ('k5loop', u32(67405)), ('p7loop', u32(67409)), ('w8loop', u32(67413)),
  ('tent', u32(67417)), ('tfin', u32(67421)), ('lines', u32(67425)), ('passes', u32(67429)),
  ('pri8', u8(67433 + 7)), ('pricfg1', u8(67441)), ('rings256', u8(ch(67561, 1, 256))),
  ('alarmline', ss(67817)), ('msg', u8(68073)), ('alarm', u8(68074)), ('repalarm', u8(68075)),
  ('alarmtime', dt(68334)), ('billtime', dt(68342)), ('rectime', dt(68350)),
  ('crm256', ss(ch(68358, 32, 256))), ('crmdir4', u8(ch(76550, 1, 4))),
  ('crmact4', u8(ch(76806, 1, 4))), ('crmring4', u8(ch(77062, 1, 4))),
  ('crmconn4', u8(ch(77318, 1, 4))), ('crmtime256', dt(ch(77574, 8, 256))),
  ('lect256', i32(ch(79622, 4, 256))), ('k5line0', u8(80646)), ('k5line255', u8(80646 + 255)),
  ('pc256', i32(scr(256, 0))), ('run256', u8(scr(256, 4))), ('err256', u8(scr(256, 5))),
  ('dbg256', u8(scr(256, 6))), ('smsg256', ss(scr(256, 7))), ('info256', ss(scr(256, 263))),
  ('info1', ss(scr(1, 263))), ('sdebug', u8(164870)), ('p7tick', u32(164871)),
  ('p7line256', u8(ch(164875, 1, 256))), ('p7to16', u32(ch(165131, 4, 16))),
  ('k5link', i32(165195)), ('cti', i32(165199)), ('sql', u8(165203)), ('sqlinfo', ss(165204)),
  ('recslots', u16(165460)), ('pendslots', u16(165462)), ('finslots', u16(165464)),
  ('systrace', u8(165466)), ('stattime', dt(165467)),
]
for k, v in r: print('%s=%s' % (k, v))
