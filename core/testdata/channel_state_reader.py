# An independent reader of the client copy: Python's struct module with the published offsets.
import struct, sys
b = open(sys.argv[1], 'rb').read()
def u8(o): return b[o]
def u16(o): return struct.unpack_from('<H', b, o)[0]
def u32(o): return struct.unpack_from('<I', b, o)[0]
def i32(o): return struct.unpack_from('<i', b, o)[0]
def f32(o): return repr(struct.unpack_from('<f', b, o)[0])
def dt(o): return repr(struct.unpack_from('<d', b, o)[0])
def ss(o): return b[o + 1:o + 1 + b[o]].decode('cp1250')
def raw(o, n): return b[o:o + n].hex()
scr = lambda c, off: (c - 1) * 6225 + off
mail = lambda c, off: scr(c, 3006 + off)
login = lambda c, off: 1593600 + (c - 1) * 62 + off
sig = lambda c, off: 1636728 + (c - 1) * 159 + off
r = [
  ('len', len(b)),
  ('ret1_0', i32(scr(1, 0))), ('ret256_15', i32(scr(256, 60))), ('depth', u8(scr(256, 64))),
  ('resume', i32(scr(256, 65))), ('h0', i32(scr(256, 69))), ('h31', i32(scr(256, 69 + 31 * 4))),
  ('timer5', u32(scr(256, 197 + 16))), ('stopw1', u32(scr(256, 217))), ('bool9', u8(scr(256, 246))),
  ('var0', i32(scr(1, 247))), ('var9', i32(scr(256, 247 + 36))), ('str9', ss(scr(256, 287 + 9 * 256))),
  ('float9', f32(scr(256, 2847 + 36))), ('find', u8(scr(256, 2887))), ('dial', ss(scr(256, 2888))),
  ('callnum', ss(scr(256, 2905))), ('callsub', ss(scr(256, 2937))), ('callacc', ss(scr(256, 2954))),
  ('calldur', u16(scr(256, 2971))), ('callnote', ss(scr(256, 2973))),
  ('mailto', ss(mail(256, 0))), ('mailto3', ss(mail(256, 768))), ('subj', ss(mail(256, 1024))),
  ('user', ss(mail(256, 2304))), ('pass', raw(mail(256, 2560), 256)), ('pass1', raw(mail(1, 2560), 256)),
  ('host', ss(mail(256, 2816))), ('auth', u8(mail(256, 3072))), ('port', u16(mail(256, 3073))),
  ('ctitype', u8(scr(256, 6081))), ('ctiext1', ss(scr(256, 6082))), ('ctico2', ss(scr(256, 6133))),
  ('ctitime', u16(scr(256, 6150))), ('ctidir', u8(scr(256, 6152))), ('ctinum', ss(scr(256, 6153))),
  ('ctiddi', ss(scr(256, 6185))), ('events', u32(scr(256, 6217))), ('result', i32(scr(256, 6221))),
  ('ip', ss(login(255, 0))), ('pport', u16(login(255, 16))), ('popen', u16(login(255, 18))),
  ('pkey', raw(login(255, 20), 17)), ('pprev', raw(login(255, 37), 17)), ('pexp', dt(login(255, 54))),
  ('gbool99', u8(1609472 + 99)), ('gvar0', i32(1609572)), ('gvar99', i32(1609572 + 396)),
  ('gstr99', ss(1609972 + 99 * 256)), ('gdate99', ss(1635572 + 99 * 9)),
  ('sem1', u8(1636472)), ('sem256', u8(1636472 + 255)),
  ('stei', u8(sig(256, 1))), ('scrv', u16(sig(256, 2))), ('sdch', u8(sig(256, 4))),
  ('scrvf', u8(sig(256, 5))), ('sbch', u8(sig(256, 6))), ('sinc', u8(sig(256, 7))),
  ('scallid', ss(sig(256, 8))), ('scalled', ss(sig(256, 90))), ('scalling', ss(sig(256, 107))),
  ('sconn', ss(sig(256, 124))), ('sslot', dt(sig(256, 141))), ('sconnected', u8(sig(256, 149))),
  ('stime', dt(sig(256, 150))), ('scallslot', u8(1677431)),
  ('connid256', ss(1677432 + 255 * 17)), ('ctiid256', u32(1681784 + 255 * 4)), ('calls256', u8(1683063)),
]
for k, v in r: print('%s=%s' % (k, v))
