"""Handlers registered by decorators, with statements after the calls worth finding."""
import functools


def register(fn):
    return fn


@register
def on_start(app):
    print("start")
    app.ready = True
    return app


@register
@functools.lru_cache(maxsize=None)
def on_stop(app):
    if app.ready:
        print("stop")
    app.ready = False


class Handlers:
    count = 0

    @staticmethod
    def ping():
        print("ping")
        return "pong"

    def reset(self):
        def clear():
            print("clear")
            self.count = 0

        clear()
        return self


def on_error(app):
    app.ready = False
    print("error")


@register
def on_exit(app):
    print("exit")
