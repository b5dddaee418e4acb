# Format strings whose replacement fields hold strings in the string's own quotes, comments and
# line breaks, in definitions whose blocks narrowing cuts: the long strings after them hold lines
# that read as statements to a scanner that takes such a quote for the string's end.
TABLE = {"#": "hash", "'": "quote"}


def describe(value):
    first = value
    label = f"{TABLE["#"]}: {first!r:>{len(TABLE["'"])}}" + """
    def leaked():
        print("not a function")
    """
    # """
    print(label)
    return f"{value:#x}"


class Report:
    def render(self, rows):
        text = f"""{
            ", ".join(f"{row["name"]}"  # a comment in a field
                      for row in rows)
        }"""
        print(text)

    def header(self):
        return f"{self!s:{"#"}>10}"
