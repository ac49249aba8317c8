"""The package's records (Sensor, Band, Product, Finding...) as frozen value
classes with the methods that a frozen dataclass has: an __init__ by field
name or position, a repr of the shown fields, equality and a hash of the
fields in order, and FrozenInstanceError on assignment.

They are made without the dataclasses module, whose import (inspect, ast,
dis, tokenize) and code generation cost more than the rest of the package's
import together. dataclasses.fields, asdict, astuple, replace and
is_dataclass still take them: the first time something asks a record's class
for ``__dataclass_fields__``, dataclasses itself builds the description of
the same fields, and the class keeps it.

Type checkers read the records as the dataclasses they behave as (the
package imports dataclasses' own decorator for them under TYPE_CHECKING).
"""

from __future__ import annotations

from operator import attrgetter, itemgetter

# typing.TYPE_CHECKING without the import of typing: type checkers take it as true.
TYPE_CHECKING = False

if TYPE_CHECKING:
    from typing import Any, Callable, Optional, TypeVar

    _Class = TypeVar("_Class", bound=type)

_MISSING: Any = object()


class _Field:
    """What ``field()`` marks in a record's body: a default and whether the
    repr shows the field."""

    __slots__ = ("default", "repr")

    def __init__(self, default: Any, repr: bool) -> None:
        self.default = default
        self.repr = repr


def field(*, default: Any = _MISSING, repr: bool = True) -> Any:
    """A field with a default or left out of the repr, as dataclasses.field."""
    return _Field(default, repr)


class _Description:
    """``__dataclass_fields__`` or ``__dataclass_params__`` of a record, asked
    of dataclasses at the first access and then kept by the class in its
    place."""

    def __init__(self, record: type, attribute: str, describe: Callable[[], type]) -> None:
        self.record = record
        self.attribute = attribute
        self.describe = describe

    def __get__(self, instance: object, owner: Optional[type] = None) -> Any:
        shadow = self.describe()
        for attribute in ("__dataclass_fields__", "__dataclass_params__"):
            setattr(self.record, attribute, getattr(shadow, attribute))
        return getattr(shadow, self.attribute)


def _frozen(message: str) -> Exception:
    from dataclasses import FrozenInstanceError

    return FrozenInstanceError(message)


def dataclass(*, frozen: bool = True, eq: bool = True) -> Callable[[_Class], _Class]:
    """The decorator of a frozen record; ``eq=False`` leaves equality and the
    hash to identity, as for dataclasses."""
    if not frozen:
        raise TypeError("the package's records are frozen")

    def make(cls: _Class) -> _Class:
        return _make(cls, eq)

    return make


def _make(cls: _Class, eq: bool) -> _Class:
    annotations: dict[str, str] = cls.__dict__.get("__annotations__", {})
    names = tuple(annotations)
    defaults: dict[str, Any] = {}
    shown = []
    for name in names:
        marked = cls.__dict__.get(name, _MISSING)
        default, show = (marked.default, marked.repr) if isinstance(marked, _Field) else (marked, True)
        if isinstance(marked, _Field):
            if default is _MISSING:
                delattr(cls, name)
            else:
                setattr(cls, name, default)
        if default is not _MISSING:
            defaults[name] = default
        elif defaults:
            raise TypeError(f"{cls.__name__}: the field {name} without a default follows one with a default")
        if show:
            shown.append(name)
    count = len(names)
    title = cls.__qualname__
    # The fields' values out of a mapping in one C-level step, in field order.
    by_name: Any = itemgetter(*names) if count > 1 else lambda given: (given[names[0]],)

    def __init__(self: Any, *args: Any, **kwargs: Any) -> None:
        fields = self.__dict__
        # Every field by position, or every field by name: the records'
        # own calls, which a lookup or a band listing makes in bulk.
        if len(args) == count and not kwargs:
            fields.update(zip(names, args))
            return
        if not args and len(kwargs) == count:
            try:
                fields.update(zip(names, by_name(kwargs)))
                return
            except KeyError:
                pass  # another name among them, told below
        if len(args) > count:
            raise TypeError(f"{title}() takes {count} positional arguments but {len(args)} were given")
        given = dict(zip(names, args))
        for key, value in kwargs.items():
            if key not in annotations:
                raise TypeError(f"{title}() got an unexpected keyword argument {key!r}")
            if key in given:
                raise TypeError(f"{title}() got multiple values for argument {key!r}")
            given[key] = value
        for name in names:
            if name in given:
                fields[name] = given[name]
            elif name in defaults:
                fields[name] = defaults[name]
            else:
                raise TypeError(f"{title}() missing required argument: {name!r}")

    def __repr__(self: Any) -> str:
        shown_fields = ", ".join(f"{name}={getattr(self, name)!r}" for name in shown)
        return f"{type(self).__qualname__}({shown_fields})"

    def __setattr__(self: Any, name: str, value: Any) -> None:
        if type(self) is cls or name in annotations:
            raise _frozen(f"cannot assign to field {name!r}")
        object.__setattr__(self, name, value)

    def __delattr__(self: Any, name: str) -> None:
        if type(self) is cls or name in annotations:
            raise _frozen(f"cannot delete field {name!r}")
        object.__delattr__(self, name)

    methods: dict[str, Any] = {
        "__init__": __init__,
        "__repr__": __repr__,
        "__setattr__": __setattr__,
        "__delattr__": __delattr__,
    }
    if eq:
        values = attrgetter(*names)

        def __eq__(self: Any, other: object) -> Any:
            if other.__class__ is self.__class__:
                return values(self) == values(other)
            return NotImplemented

        def __hash__(self: Any) -> int:
            return hash(values(self))

        methods.update(__eq__=__eq__, __hash__=__hash__)
    for method_name, method in methods.items():
        if method_name in cls.__dict__:
            continue  # the class's own, as dataclasses leaves it
        method.__qualname__ = f"{title}.{method_name}"
        setattr(cls, method_name, method)
    setattr(cls, "__match_args__", names)

    def describe() -> type:
        import dataclasses

        specs: list[Any] = []
        for name in names:
            options: dict[str, Any] = {} if name in shown else {"repr": False}
            if name in defaults:
                options["default"] = defaults[name]
            specs.append((name, annotations[name], dataclasses.field(**options)))
        return dataclasses.make_dataclass(cls.__name__, specs, frozen=True, eq=eq)

    for attribute in ("__dataclass_fields__", "__dataclass_params__"):
        setattr(cls, attribute, _Description(cls, attribute, describe))
    return cls
