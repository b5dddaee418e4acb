"""Classes with methods with functions inside them."""
import os


class Base:
    pass


class Store(Base):
    limit = 10

    def __init__(self, root):
        self.root = root
        self.items = dict()

    def load(self, name):
        path = os.path.join(self.root, name)

        def read():
            print(path)
            with open(path) as handle:
                return handle.read()

        text = read()
        if len(text) > self.limit:
            print("long")
        return dict(name=name, text=text)

    class Entry(Base):
        def show(self):
            def inner():
                print(self)
                return len(str(self))

            return inner()


def main():
    store = Store(".")
    print(store.load("a"))
    return dict(store=store)
