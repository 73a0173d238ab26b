"""Writes a fixture module's lists into a C++ header for the unit tests' rigs: the images with
their size and colour, and lists of strings."""

import os


def text(s):
    """A C++ string literal."""
    return '"%s"' % s.replace("\\", "\\\\").replace('"', '\\"')


def header(source, namespace, images, lists, jpeg=False):
    """images: (path, (w, h), (r, g, b)[, is_jpeg]) rows; lists: (C++ name, strings) pairs, each
    written as an array of const char*. With jpeg, every image row says whether it is a JPEG."""
    lines = ["// Written by the build from tests/e2e/%s." % source,
             "#pragma once",
             "",
             "#include <cstdint>",
             "",
             "namespace %s {" % namespace,
             "",
             "struct Image {",
             "  const char* path;",
             "  int w, h;",
             "  uint8_t r, g, b;"]
    if jpeg:
        lines.append("  bool jpeg;")
    lines += ["};", "", "inline constexpr Image kImages[] = {"]
    for row in images:
        path, (w, h), (r, g, b) = row[:3]
        fields = [text(path), str(w), str(h), str(r), str(g), str(b)]
        if jpeg:
            fields.append("true" if row[3] else "false")
        lines.append("    {%s}," % ", ".join(fields))
    lines.append("};")
    for name, values in lists:
        lines += ["", "inline constexpr const char* %s[] = {" % name]
        lines += ["    %s," % text(value) for value in values]
        lines.append("};")
    lines += ["", "}  // namespace %s" % namespace, ""]
    return "\n".join(lines)


def write(path, content):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as out:
        out.write(content)
