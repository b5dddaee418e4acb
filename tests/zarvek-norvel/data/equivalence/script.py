import sys

count = len(sys.argv)
print(count)


async def fetch(url):
    data = await get(url)
    return data


def long_text():
    text = """
def fake():
    print(1)
"""
    return text


class Empty:
    pass
