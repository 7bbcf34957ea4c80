"""JSON read as a lenient reader reads it (the last of a key given twice wins),
noting what a strict writer would not write. Standard library only."""

import json


def loads_noting(text, problems):
    """json.loads(text); every object that holds a key twice adds a line to problems."""
    def pairs(items):
        keys = [k for k, _ in items]
        if len(set(keys)) != len(keys):
            problems.append("an object holds the key %s twice" % json.dumps(
                next(k for k in keys if keys.count(k) > 1), ensure_ascii=False))
        return dict(items)
    return json.loads(text, object_pairs_hook=pairs)
