"""Type stubs of the tevgn extension module (python/TevgnModule.cpp)."""

import os
from typing import Any, Iterable, Iterator, Optional, TypedDict, Union, overload

class Error(RuntimeError):
    """Base of the errors of tevgn."""

class NamingError(Error):
    """A name, naming or check that the library refused; the message holds its failure traces, innermost first."""

class HistoryError(Error):
    """A history that cannot be used; the message starts with SOURCE:LINE:COLUMN."""

class ModelFileError(Error):
    """A model file that cannot be read or saved, or that is refused (what is wrong and at which byte)."""

class IdentifierOnlyWarning(UserWarning):
    """Two or more expected cells of an operation carry only its identifier-only name."""

class Name:
    """A persistent name: one string (simple) or several (composed). Immutable and hashable."""

    def __init__(self, strings: Union[str, Iterable[str]]) -> None: ...
    @staticmethod
    def from_bytes(record: bytes) -> Name: ...
    def to_bytes(self) -> bytes: ...
    @property
    def is_simple(self) -> bool: ...
    @property
    def content(self) -> tuple[str, ...]: ...
    def match(self, other: Name) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Cell:
    """A face, edge, vertex or volume of a body; it keeps its model alive."""

    @property
    def label(self) -> str: ...
    @property
    def position(self) -> int: ...
    @property
    def dimension(self) -> int: ...
    @property
    def kind(self) -> str: ...
    @property
    def name(self) -> Optional[Name]: ...
    @property
    def attribute(self) -> int: ...
    @property
    def boundary(self) -> Optional[list[list[str]]]: ...

class Body:
    """A body of a model: its cells in order. Iterable; indexed by position or by cell id."""

    @property
    def name(self) -> str: ...
    @property
    def position(self) -> int: ...
    @property
    def operation(self) -> Optional[str]: ...
    @property
    def cells(self) -> list[Cell]: ...
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Cell: ...
    @overload
    def __getitem__(self, id: str) -> Cell: ...
    def __iter__(self) -> Iterator[Cell]: ...

class ResolvedBody(TypedDict):
    body: str
    equal: list[str]
    matching: list[str]
    ambiguous: bool

class Resolved(TypedDict):
    query: str
    kind: str
    strings: list[str]
    bodies: list[ResolvedBody]

class DiffLine(TypedDict):
    verdict: str  # "kept", "ambiguous", "related", "lost" or "new"
    old: Optional[str]
    new: list[str]

class BodyDiff(TypedDict):
    old_body: Optional[str]
    new_body: Optional[str]
    lines: list[DiffLine]
    counts: dict[str, int]
    unnamed_old: int

class Model:
    """The bodies of a history's run or of a model file. Iterable over its bodies."""

    @staticmethod
    def load(path: str) -> Model: ...
    def save(self, path: str) -> None: ...
    @property
    def bodies(self) -> list[Body]: ...
    def body(self, name: str) -> Body: ...
    def cell(self, label: str) -> Cell: ...
    def resolve(
        self, names: Iterable[Union[Name, str, list[str]]], body: Optional[str] = None
    ) -> list[Resolved]: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Body]: ...

def run_history(
    history: Union[str, os.PathLike[str], dict[str, Any]],
    *,
    strict: bool = False,
    source: Optional[str] = None,
) -> Model: ...
def load_model(path: str) -> Model: ...
def diff(old: Model, new: Model, body: Optional[str] = None) -> list[BodyDiff]: ...
def describe_trace(code: int, name: str) -> str: ...
def _live_names() -> int: ...
