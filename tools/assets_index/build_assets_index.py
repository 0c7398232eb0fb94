#!/usr/bin/env python3
"""Writes the packed-asset index of a folder.

Usage: build_assets_index.py FOLDER [INDEX]

INDEX is the index file's path relative to FOLDER (default "Index/assetsIndex.json"). Every node
is {"path", "isDirectory", "entries"}; paths are relative to FOLDER, "/"-separated and full. The
root node has the empty path. Entries are ordered by name; dot files and the index itself are left
out, so running the tool twice gives the same file.
"""
import json
import os
import sys


def node(root, relative, skip):
    full = os.path.join(root, relative) if relative else root
    is_dir = os.path.isdir(full)
    entries = []
    if is_dir:
        for name in sorted(os.listdir(full)):
            if name.startswith("."):
                continue
            child = f"{relative}/{name}" if relative else name
            if child == skip:
                continue
            entries.append(node(root, child, skip))
    return {"path": relative, "isDirectory": is_dir, "entries": entries}


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    root = argv[1]
    index = argv[2] if len(argv) == 3 else "Index/assetsIndex.json"
    if os.path.isabs(index) or ".." in index.split("/"):
        sys.stderr.write("INDEX must be a path inside FOLDER\n")
        return 2
    tree = node(root, "", index)
    target = os.path.join(root, index)
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    temporary = target + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        json.dump(tree, out, indent=2, ensure_ascii=False)
        out.write("\n")
    os.replace(temporary, target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
