"""Module-level command functions, which pickle by name (the pickling tests ship them)."""


def shout(current, times=1):
    return (current.upper() + "!") * times


def double(current):
    return current * 2
