"""The field lists of the shared records, as the tests' Python readers load them.

A record's header describes each struct as one table (core/RecordFields.h), one row per field
named by its kind, the accessors' name last when it is not the field's:

    #define ORV_FIELDS_TStruct(R) \\
      ORV_GS(R, Name, Type, Dims, Offset, Index) \\
      ORV_ATOMIC_GSI(R, Name, Type, Dims, Offset, Index, Acc) \\
      ORV_RAW(R, Name, Type, Dims, Offset) ...

and where its nested structs lie in it:

    #define ORV_RECORD_TStruct(T, B) \\
      T(ORV_FIELDS_TNested, TNested, B, offsetof(TStruct, Member), sizeof(TNested), kCount) ...

This module reads those rows as text and computes every size itself from the type names (no C++
is compiled or run), so a reader stays independent of the product: it checks the list against the
offsets it knows from the format (check()) and then reads or writes by the list.
"""
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))

_TABLE = re.compile(r'#define ORV_FIELDS_(\w+)\(R\)(.*?)(?=\n(?:\S|\s*\n))', re.S)
# kind, name, type, bounds, offset, then the index (none for RAW) and the accessors' name
_ROW = re.compile(r'\bORV_(ATOMIC_)?([A-Z]+)\(R,\s*(\w+),\s*([^,]+?),\s*((?:\[\d+\])*)\s*,\s*(\d+)'
                  r'((?:,\s*\w+)*)\)')
_RECORD = re.compile(r'#define ORV_RECORD_(\w+)\(T, B\)(.*?)(?=\n(?:\S|\s*\n))', re.S)
_PLACE = re.compile(r'T\(ORV_FIELDS_(\w+),\s*\w+,\s*B,\s*((?:offsetof\(\w+, \w+\)\s*\+?\s*)+|0),')
_OFFSETOF = re.compile(r'offsetof\((\w+), (\w+)\)')
_ALIAS = re.compile(r'^using (\w+) = (\w+);', re.M)

_PLAIN = {
    'std::uint8_t': 1, 'std::int8_t': 1, 'char': 1,
    'std::uint16_t': 2, 'std::int16_t': 2,
    'std::uint32_t': 4, 'std::int32_t': 4, 'float': 4,
    'std::uint64_t': 8, 'std::int64_t': 8, 'double': 8, 'TDateTime': 8, 'TK6Comm*': 8,
}
# struct formats of the plain types, for readers that unpack by field
STRUCT_FORMAT = {
    'std::uint8_t': 'B', 'std::int8_t': 'b', 'char': 'c', 'std::uint16_t': 'H',
    'std::int16_t': 'h', 'std::uint32_t': 'I', 'std::int32_t': 'i', 'float': 'f',
    'std::uint64_t': 'Q', 'std::int64_t': 'q', 'double': 'd', 'TDateTime': 'd',
}


class Field:
    def __init__(self, name, type_, dims, offset, store, form, acc, index):
        self.name, self.type, self.offset = name, type_.strip(), int(offset)
        self.dims = [int(d) for d in re.findall(r'\d+', dims)]
        self.store, self.form, self.acc, self.index = store, form, acc, index
        self.element = None  # bytes of one element, set by Layouts
        self.size = None     # bytes of the whole field

    def __repr__(self):
        return 'Field(%s %s%s @%d)' % (self.type, self.name, ''.join('[%d]' % d for d in self.dims),
                                       self.offset)


def _field(atomic, kind, name, type_, dims, offset, rest):
    """A row as Field: store L or A, the kind's accessors (NONE for RAW), the accessors' name
    (the field's unless the row names it; '_' for a row without accessors) and the index."""
    extra = [x.strip() for x in rest.split(',') if x.strip()]
    store = 'A' if atomic else 'L'
    if kind == 'RAW':
        return Field(name, type_, dims, offset, store, 'NONE', extra[0] if extra else '_', 'ONE')
    index = extra[0]
    acc = extra[1] if len(extra) > 1 else name
    return Field(name, type_, dims, offset, store, kind, acc, index)


class Layouts:
    """Every struct table of the given headers (paths relative to the source root)."""

    def __init__(self, *headers):
        self.tables = {}
        self.places = {}  # nested struct -> (record, base offset)
        self.aliases = {}  # another name of a struct -> the struct
        for h in headers:
            text = open(os.path.join(ROOT, h), encoding='utf-8').read()
            for m in _TABLE.finditer(text):
                rows = [_field(*r) for r in _ROW.findall(m.group(2))]
                if not rows:
                    raise ValueError('%s: table %s has no rows' % (h, m.group(1)))
                self.tables[m.group(1)] = rows
            self.aliases.update(_ALIAS.findall(text))
            for m in _RECORD.finditer(text):
                for p in _PLACE.finditer(re.sub(r'\\\s*\n', ' ', m.group(2))):
                    if p.group(2) != '0':
                        self.places[p.group(1)] = (m.group(1), p.group(2))
        self._sizes = {}
        for name in self.tables:
            self.size_of(name)

    def fields(self, struct):
        return {f.name: f for f in self.tables[self.aliases.get(struct, struct)]}

    def size_of(self, type_):
        """Bytes of one value of the type, computed from the rows; the rows must follow each
        other without a gap, as the packed formats do."""
        type_ = self.aliases.get(type_.strip(), type_.strip())
        if type_ in _PLAIN:
            return _PLAIN[type_]
        m = re.fullmatch(r'ShortString<(\d+)>', type_)
        if m:
            return int(m.group(1)) + 1
        if type_ in self._sizes:
            return self._sizes[type_]
        if type_ not in self.tables:
            raise KeyError('no size for type %s' % type_)
        at = 0
        for f in self.tables[type_]:
            if f.offset != at:
                raise ValueError('%s.%s lies at %d, the fields before it end at %d'
                                 % (type_, f.name, f.offset, at))
            f.element = self.size_of(f.type)
            f.size = f.element
            for d in f.dims:
                f.size *= d
            at += f.size
        self._sizes[type_] = at
        return at

    def offset_of(self, struct, member):
        return self.fields(struct)[member].offset

    def base_of(self, struct):
        """Where the array of a nested struct starts in its record (0 for a record's own table)."""
        if struct not in self.places:
            return 0
        expr = self.places[struct][1]
        return sum(self.offset_of(s, m) for s, m in _OFFSETOF.findall(expr))

    def check(self, struct, offsets, size=None):
        """Fails (SystemExit) unless the list agrees with the format's offsets and size."""
        have = self.fields(struct)
        bad = []
        for name, off in offsets.items():
            if name not in have:
                bad.append('%s.%s: not in the list' % (struct, name))
            elif have[name].offset != off:
                bad.append('%s.%s: the list says %d, the format %d'
                           % (struct, name, have[name].offset, off))
        if size is not None and self.size_of(struct) != size:
            bad.append('%s: the list makes %d bytes, the format %d' % (struct, self.size_of(struct), size))
        if bad:
            raise SystemExit('field list disagrees with the format:\n  ' + '\n  '.join(bad))
        return have

    def accessors(self):
        """Accessor name -> (field, absolute offset of its first element, stride of the first
        index, first index number) for every row that has accessors. The first index is the
        nested array's for a nested struct's row, else the row's own first bound."""
        out = {}
        for struct, rows in self.tables.items():
            nested = struct in self.places
            base = self.base_of(struct)
            for f in rows:
                if f.form == 'NONE':
                    continue
                first = 0 if f.index in ('ONE', 'INDEX') else 1
                if nested:
                    record, _ = self.places[struct]
                    stride = self.size_of(struct)
                else:
                    stride = f.element * (f.dims[1] if len(f.dims) > 1 else 1)
                out[f.acc] = (f, base + f.offset, stride, first)
        return out
