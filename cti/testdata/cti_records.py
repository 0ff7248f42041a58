"""The CTI plug-in records laid out with ctypes from their description, apart from the C++ code.

Usage: cti_records.py [PLUGIN]
Prints "Record.Field offset" for every field and "Record size N" for each record. With the path of
the test CTI plug-in it also scripts an extension, asks the plug-in for it through CTIGetAbState
(mode 0) and prints the fields it got, as "got Field value".
"""
import ctypes
import sys


def pstr(n):
    return ctypes.c_ubyte * (n + 1)


class AbInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("AbNr", pstr(16)), ("ConnId", pstr(16)), ("Cti_Id", ctypes.c_int32),
                ("Calls", ctypes.c_ubyte), ("Future1", ctypes.c_ubyte), ("Future2", ctypes.c_uint16),
                ("OnHook", ctypes.c_ubyte), ("OnRing", ctypes.c_ubyte), ("OnConn", ctypes.c_ubyte),
                ("Numb", pstr(31)), ("Ddi", pstr(31)), ("OnTime", ctypes.c_double)]


class LmInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = AbInfo._fields_[:10]


class CnInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("Head", ctypes.c_ubyte * 25), ("Start", ctypes.c_double), ("State", ctypes.c_ubyte),
                ("Ext1", AbInfo), ("Ext2", AbInfo), ("Co1", LmInfo), ("Co2", LmInfo)]


def text(field):
    return bytes(field[1:1 + field[0]]).decode("cp1250")


sys.stdout.reconfigure(encoding="utf-8")
for record in (AbInfo, LmInfo, CnInfo):
    for name, _ in record._fields_:
        print(f"{record.__name__}.{name} {getattr(record, name).offset}")
    print(f"{record.__name__} size {ctypes.sizeof(record)}")

if len(sys.argv) > 1:
    lib = ctypes.CDLL(sys.argv[1])
    lib.TestCtiCommand(b"ext 101 hook=1 ring=0 conn=1 numb=\xa3\xf3d\x9f ddi=42 connid=c7 ctiid=7 "
                       b"calls=2 time=44000.5")
    name = pstr(255)()
    name[0] = 3
    name[1:4] = list(b"101")
    info = AbInfo()
    r = lib.CTIGetAbState(ctypes.byref(name), ctypes.byref(info), ctypes.c_ubyte(0))
    print(f"got result {r}")
    print(f"got AbNr {text(info.AbNr)}")
    print(f"got ConnId {text(info.ConnId)}")
    print(f"got Cti_Id {info.Cti_Id}")
    print(f"got Calls {info.Calls}")
    print(f"got Flags {info.OnHook}{info.OnRing}{info.OnConn}")
    print(f"got Numb {text(info.Numb)}")
    print(f"got Ddi {text(info.Ddi)}")
    print(f"got OnTime {info.OnTime}")
