#!/usr/bin/env python3
"""Builds installer payloads on its own, from the format alone, for the installer's tests.

  make_payload.py list LIST OUT          the payload of a pack list (KINDS, NAME, SUBDIR, TARGET,
                                         SOURCE separated by TABs), as the packer must build it
  make_payload.py spec SPEC.json OUT     a payload from a JSON description that may bend any
                                         field, to make damaged installers

A spec is {"prefix": "text before the payload", "entries": [...], "append": "bytes after it",
"catalog": "catalogue text used instead of the generated one", "catalog_stream": "hex"}; an entry
is {"kinds", "name", "sub", "target", and "text" or "hex" or "source"}, optionally with "crc",
"filesize", "offset", "pack" (catalogue texts used as they are), "stream_hex" (the stream stored
instead of the compressed content) or "usual_crc": true (the CRC-32 with its final complement).
"""
import json
import struct
import sys
import zlib

MAGIC = b"QueldaInsDataMgX"


def check_value(data):
    # The catalogue's CRC: the usual CRC-32 without its final complement.
    return zlib.crc32(data) ^ 0xFFFFFFFF


def build(entries, prefix=b"", append=b"", catalog_text=None, catalog_stream=None, level=9):
    data = b""
    lines = []
    for e in entries:
        content = e["content"]
        stream = e.get("stream")
        if stream is None:
            stream = zlib.compress(content, level)
        crc = e.get("crc", "$%08X" % (zlib.crc32(content) if e.get("usual_crc") else check_value(content)))
        fields = [
            e["kinds"], e["name"], e.get("sub", ""), e["target"],
            e.get("filesize", str(len(content))), crc,
            e.get("offset", str(len(data))), e.get("pack", str(len(stream))),
        ]
        lines.append("".join(f + "\t" for f in fields) + "\r\n")
        data += stream
    catalog = (catalog_text if catalog_text is not None else "".join(lines)).encode("cp1250")
    cstream = catalog_stream if catalog_stream is not None else zlib.compress(catalog, level)
    header = MAGIC + struct.pack("<II", len(cstream), len(data))
    return prefix + header + cstream + data + append


def from_list(path):
    import os
    base = os.path.dirname(path)
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            line = line.rstrip("\r")
            if not line or line.startswith("#"):
                continue
            kinds, name, sub, target, source = line.split("\t")
            if not os.path.isabs(source):
                source = os.path.join(base, source)
            with open(source, "rb") as s:
                entries.append({"kinds": kinds, "name": name, "sub": sub, "target": target,
                                "content": s.read()})
    return build(entries)


def from_spec(path):
    with open(path, encoding="utf-8") as f:
        spec = json.load(f)
    entries = []
    for e in spec["entries"]:
        e = dict(e)
        if "text" in e:
            e["content"] = e["text"].encode("utf-8")
        elif "hex" in e:
            e["content"] = bytes.fromhex(e["hex"])
        elif "source" in e:
            with open(e["source"], "rb") as s:
                e["content"] = s.read()
        else:
            e["content"] = b""
        if "stream_hex" in e:
            e["stream"] = bytes.fromhex(e["stream_hex"])
        entries.append(e)
    cs = spec.get("catalog_stream")
    return build(entries,
                 prefix=spec.get("prefix", "").encode("latin-1"),
                 append=spec.get("append", "").encode("latin-1"),
                 catalog_text=spec.get("catalog"),
                 catalog_stream=bytes.fromhex(cs) if cs is not None else None)


def main():
    mode, src, out = sys.argv[1:4]
    payload = from_list(src) if mode == "list" else from_spec(src)
    with open(out, "wb") as f:
        f.write(payload)


if __name__ == "__main__":
    main()
