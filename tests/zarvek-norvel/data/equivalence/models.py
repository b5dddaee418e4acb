"""Models and helpers with a few calls worth finding."""
import logging

from base import Base, Settings

log = logging.getLogger(__name__)


class User(Base):
    name = "x"

    def greet(self):
        print(self.name)
        return self.name

    def silent(self):
        pass


class Config(Settings):
    debug = False


def to_dict(user):
    result = dict(name=user.name)
    return dict(result)


def report(items):
    total = 0
    for item in items:
        total += item
    print(total)
    return total


@decorated
def wrapped():
    value = 1
    print(value)


if __name__ == "__main__":
    x = 1
    print(x)
