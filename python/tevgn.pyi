"""Type stubs of the tevgn extension module (python/TevgnModule.cpp)."""

import os
from typing import Any, Iterable, Iterator, Literal, Mapping, Optional, TypedDict, Union, overload

class Error(RuntimeError):
    """Base of the errors of tevgn."""

class NamingError(Error):
    """A name, naming or check that the library refused; the message holds its failure traces, innermost first."""

class HistoryError(Error):
    """A history that cannot be used; the message starts with SOURCE:LINE:COLUMN."""

class ModelFileError(Error):
    """A model file that cannot be read or saved, or that is refused (what is wrong and at which byte)."""

class RecipeError(Error):
    """An OCCT recipe that cannot be run: "SOURCE: step N (ID): what is wrong"."""

HAS_OCCT: bool
"""Whether the module was built with the OCCT bridge (and so offers run_recipe)."""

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
    def reference(self) -> Reference:
        """Its qualified reference; raises NamingError for a cell without a name."""

Role = Literal["outer_loop", "inner_loop", "adjacent_faces", "faces", "edges", "vertices", "shell"]

class ReferenceGroup:
    """A group of a reference's neighbourhood."""

    role: Role
    names: list[list[str]]  # one entry per neighbour; an empty list for an unnamed one

class Reference:
    """A qualified reference to a cell: its kind, its name and the names of its neighbourhood."""

    @staticmethod
    def from_bytes(record: bytes) -> Reference:
        """The reference of a record; raises NamingError (what is wrong at which byte) for a damaged one."""
    def to_bytes(self) -> bytes: ...
    @staticmethod
    def from_json(text: str) -> Reference:
        """The reference of a JSON form (to_json, tevgn ref --json); raises NamingError (where and what)."""
    def to_json(self) -> str:
        """Its JSON form: body when known, version, kind, name, strong, neighbourhood, record in hex."""
    @property
    def kind(self) -> str: ...
    @property
    def dimension(self) -> int: ...
    @property
    def name(self) -> tuple[str, ...]: ...
    @property
    def neighbourhood(self) -> list[ReferenceGroup]: ...
    @property
    def strong(self) -> bool: ...
    @property
    def body(self) -> Optional[str]:
        """The body it was made in; None for one read from bytes (or from JSON that says none)."""
    def __eq__(self, other: object) -> bool: ...

class Candidate:
    cell: Cell
    score: float  # 0 to 1
    found: int
    stored: int

class Decider:
    role: Role
    name: list[str]
    weight: float

class Resolution:
    """How a reference resolved in a body, and why."""

    verdict: Literal["resolved", "ambiguous", "lost"]
    basis: Literal["equal_name", "related_name", "neighbourhood"]
    cell: Optional[Cell]  # when resolved
    margin: float
    candidates: list[Candidate]  # ranked, best first
    suggestions: list[Candidate]  # for a lost reference
    deciders: list[Decider]
    why: str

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
    verdict: str  # "kept", "kept_with_changes", "ambiguous", "related", "lost" or "new"
    old: Optional[str]
    new: list[str]  # the cell resolved to or the new cell, else the ranked candidates
    candidates: list[tuple[str, float]]  # ranked with scores; a lost line's suggestions
    claimed_with: list[str]  # the other old cells resolved to the same new cell
    one_to_one: bool  # the new cell's reference comes back to the old cell
    back: Optional[str]  # where the new cell's reference resolves in the old body
    why: Optional[str]  # None on a new line

class BodyDiff(TypedDict):
    old_body: Optional[str]
    new_body: Optional[str]
    pairing: str  # "final_result", "operation", "label" or "unpaired"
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
    def resolve_reference(self, reference: Reference, body: Optional[str] = None) -> Resolution:
        """In the body named, else the one of the reference's body name, else the only body (ValueError)."""
    @property
    def history(self) -> Optional[dict[str, Any]]:
        """The history a recipe's run wrote; None for any other model."""
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Body]: ...

def run_history(
    history: Union[str, os.PathLike[str], dict[str, Any]],
    *,
    strict: bool = False,
    source: Optional[str] = None,
) -> Model: ...
def run_recipe(
    recipe: Union[str, os.PathLike[str], dict[str, Any]],
    params: Optional[Mapping[str, float]] = None,
    *,
    strict: bool = False,
    source: Optional[str] = None,
) -> Model:
    """Only when HAS_OCCT: builds the recipe with OCCT and names every step. Raises RecipeError."""
def load_model(path: str) -> Model: ...
def diff(old: Model, new: Model, body: Optional[str] = None) -> list[BodyDiff]: ...
def describe_trace(code: int, name: str) -> str: ...
def _live_names() -> int: ...
