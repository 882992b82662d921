#!/usr/bin/env python3
"""Writes the tables of docs/protocol.md from the protocol's schema, docs/serve.schema.json.

    python3 scripts/protocol-tables.py           rewrites the tables in docs/protocol.md
    python3 scripts/protocol-tables.py --check   changes nothing; exits 1 when the document is not
                                                 what the schema makes it, or the two disagree

In the document, a table is the text between
    <!-- schema-table: #/definitions/... -->
and
    <!-- end schema-table -->
A definition with properties becomes a table of its keys; one with an enum and enumDescriptions a
table of its values. A hand-written table of error codes follows
    <!-- schema-codes: #/definitions/... -->
and must list exactly the codes that definition allows (its error's code enum) in its first column.
The check also finds every record a table links to as a heading of the document, every error code
the helper's sources fail with in the schema's list, and every command's code in that list.
"""
import difflib
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCHEMA = ROOT / "docs" / "serve.schema.json"
DOCUMENT = ROOT / "docs" / "protocol.md"
SOURCES = ROOT / "helper"

TABLE = re.compile(r"(<!-- schema-table: (#[^ ]*) -->\n)(.*?)(<!-- end schema-table -->)", re.S)
CODES = re.compile(r"<!-- schema-codes: (#[^ ]*) -->\n((?:\|.*\n)+)")
# Definitions of what a request holds: their tables say which keys are required, the others which
# keys are always there.
REQUEST_PARTS = {"request", "args", "steps", "step", "stepTarget", "expect", "rebindEntry", "overlay", "holdOverlay"}
# The ways the helper's sources fail with a code: uiFail("code", ...) and fail(err, "code", ...).
FAILURES = re.compile(r'(?:uiFail\(|fail\(err, )"([a-z]+(?:-[a-z]+)*)"')


def resolve(schema, pointer):
    node = schema
    for part in pointer.lstrip("#").strip("/").split("/"):
        if part:
            node = node[part.replace("~1", "/").replace("~0", "~")]
    return node


def anchor(title):
    """The anchor a heading with this text gets."""
    return re.sub(r"[^a-z0-9 -]", "", title.lower()).replace(" ", "-")


class Tables:
    def __init__(self, schema):
        self.schema = schema
        self.links = set()  # anchors the tables link to

    def link(self, pointer):
        target = resolve(self.schema, pointer)
        if "title" in target:
            self.links.add(anchor(target["title"]))
            return f"[{target['title']}](#{anchor(target['title'])})"
        return self.type_of(target)

    def type_of(self, node):
        if "$ref" in node:
            return self.link(node["$ref"])
        if "enum" in node:
            return ", ".join(json.dumps(value) for value in node["enum"])
        kind = node.get("type", "any")
        if isinstance(kind, list):
            return " or ".join(kind)
        if kind == "array":
            items = node.get("items", {})
            count = node.get("minItems")
            if count is not None and count == node.get("maxItems"):
                return f"array of {count} {plural(self.type_of(items))}"
            return f"array of {plural(self.type_of(items))}"
        low, high = node.get("minimum"), node.get("maximum")
        if kind in ("integer", "number") and low is not None and not node.get("exclusiveMinimum"):
            return f"{kind} {low}…{high}" if high is not None else f"{kind} ≥ {low}"
        if kind in ("integer", "number") and low is not None:
            return f"{kind} > {low}"
        return kind

    def render(self, pointer):
        node = resolve(self.schema, pointer)
        if "enumDescriptions" in node:
            rows = ["| Value | Meaning |", "| --- | --- |"]
            for value, meaning in zip(node["enum"], node["enumDescriptions"]):
                rows.append(f"| {json.dumps(value)} | {cell(meaning)} |")
            return "\n".join(rows) + "\n"
        if "properties" not in node:
            raise SystemExit(f"{pointer}: neither properties nor enumDescriptions to make a table of")
        required = set(node.get("required", []))
        header = "Required" if pointer.split("/")[2] in REQUEST_PARTS else "Always"
        rows = [f"| Key | Type | {header} | Meaning |", "| --- | --- | --- | --- |"]
        if not node["properties"]:
            return "No keys.\n"
        for key, value in node["properties"].items():
            meaning = value.get("description", "")
            if not meaning and "$ref" in value:
                meaning = resolve(self.schema, value["$ref"]).get("description", "")
            rows.append(f"| `{key}` | {self.type_of(value)} | {'yes' if key in required else ''} | {cell(meaning)} |")
        return "\n".join(rows) + "\n"


def plural(kind):
    """The plural of a plain type's name ("integers", "arrays of 2 numbers"); others stay as they are."""
    words = kind.split(" ", 1)
    if words[0] in ("integer", "number", "string", "boolean", "object", "array"):
        words[0] += "s"
    return " ".join(words)


def cell(text):
    return text.replace("|", "\\|").replace("\n", " ")


def codes_of(schema, pointer):
    """The error codes a failure definition allows."""
    node = resolve(schema, pointer)
    for part in node["properties"]["error"]["allOf"]:
        if "code" in part.get("properties", {}):
            return part["properties"]["code"]["enum"]
    raise SystemExit(f"{pointer}: no code enum")


def problems(schema, document, tables):
    found = []
    headings = {anchor(line.lstrip("#").strip()) for line in document.splitlines() if line.startswith("#")}
    for missing in sorted(tables.links - headings):
        found.append(f"a table links to #{missing}, which no heading of the document makes")
    all_codes = resolve(schema, "#/definitions/errorCode")["enum"]
    for command, failure in resolve(schema, "#/definitions/failure").items():
        for code in codes_of(schema, f"#/definitions/failure/{command}"):
            if code not in all_codes:
                found.append(f"#/definitions/failure/{command} allows {code}, which is no error code")
    for match in CODES.finditer(document):
        listed = {m.group(1) for m in re.finditer(r"^\| \"([a-z-]+)\"", match.group(2), re.M)}
        allowed = set(codes_of(schema, match.group(1)))
        if listed != allowed:
            found.append(f"the codes table of {match.group(1)} lists {sorted(listed)}, the schema allows {sorted(allowed)}")
    used = set()
    for source in SOURCES.rglob("*.cpp"):
        used |= set(FAILURES.findall(source.read_text()))
    for code in sorted(used - set(all_codes)):
        found.append(f"the helper fails with the code {code}, which the schema does not list")
    return found


def main():
    check = sys.argv[1:] == ["--check"]
    schema = json.loads(SCHEMA.read_text())
    document = DOCUMENT.read_text()
    tables = Tables(schema)
    made = TABLE.sub(lambda m: m.group(1) + tables.render(m.group(2)) + m.group(4), document)
    found = problems(schema, made, tables)
    for problem in found:
        print(problem, file=sys.stderr)
    if check:
        if made != document:
            sys.stderr.writelines(difflib.unified_diff(document.splitlines(True), made.splitlines(True),
                                                       "docs/protocol.md", "as the schema makes it"))
            print("docs/protocol.md differs from its schema: run python3 scripts/protocol-tables.py", file=sys.stderr)
            return 1
        return 1 if found else 0
    DOCUMENT.write_text(made)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
