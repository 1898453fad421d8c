"""Histories, models, resolve and diff, held against the tevgn command."""

import json
import pathlib
import subprocess
import warnings

import pytest

import tevgn


def test_a_history_runs_from_a_path_a_text_and_a_dict(before_path):
    text = before_path.read_text()
    models = [
        tevgn.run_history(before_path),
        tevgn.run_history(str(before_path)),
        tevgn.run_history(text),
        tevgn.run_history(json.loads(text)),
    ]
    first = models[0]
    assert [b.name for b in first] == ["Block", "Pad", "Fillet"]
    assert sum(len(b) for b in first) == 132
    for model in models[1:]:
        for a, b in zip(first, model):
            assert [c.label for c in a] == [c.label for c in b]
            assert [c.name for c in a] == [c.name for c in b]


def test_bodies_and_cells(before_path):
    model = tevgn.run_history(before_path)
    pad = model.body("Pad")
    assert pad.position == 2 and len(pad) == 50
    assert pad.operation and len(pad.operation) == 36
    front = pad["f3"]
    assert front is not None and front.label == "Pad.f3" and front.kind == "face" and front.dimension == 2
    assert front.name.content == ("d71d6d0b633807d296805fb39f0c1f99", "0b06a6e9636a08f78de09c6f48ee9783")
    assert model.cell("Pad.f3").name == front.name == pad[2].name
    # The demo's history records boundaries: the merged front face's one loop, around the pad's front.
    assert front.boundary == [["Pad." + e for e in ("e1", "e6", "e13", "e18", "e21", "e17", "e12", "e5")]]
    with pytest.raises(KeyError):
        model.body("Nope")
    with pytest.raises(KeyError):
        pad["f999"]
    with pytest.raises(IndexError):
        pad[50]
    del model  # cells keep their model alive
    assert front.name.content[0] == "d71d6d0b633807d296805fb39f0c1f99"


def test_boundaries_read_from_a_model_file(boundary_model):
    square = tevgn.load_model(str(boundary_model)).body("Square")
    assert square["f1"].boundary == [["Square.e1", "Square.e2", "Square.e3", "Square.e4"]]
    assert square["e4"].boundary == [["Square.v4", "Square.v1"]]
    assert square["v1"].boundary is None
    assert square["f1"].name is None


def test_save_and_load_keep_every_name(before_path, tmp_path):
    model = tevgn.run_history(before_path)
    path = tmp_path / "m.model"
    model.save(str(path))
    loaded = tevgn.load_model(str(path))
    assert [[(c.label, c.name) for c in b] for b in loaded] == [[(c.label, c.name) for c in b] for b in model]
    loaded.save(str(tmp_path / "again.model"))
    assert (tmp_path / "again.model").read_bytes() == path.read_bytes()


@pytest.mark.parametrize(
    "content, message",
    [(b"", "truncated|too short|magic"), (b"TEVMODEL\x01\x00\x00\x00garbage", "checksum|truncated")],
)
def test_damaged_model_files_are_refused(tmp_path, content, message):
    path = tmp_path / "bad.model"
    path.write_bytes(content)
    with pytest.raises(tevgn.ModelFileError, match=message):
        tevgn.load_model(str(path))
    with pytest.raises(tevgn.ModelFileError):
        tevgn.load_model(str(tmp_path / "missing.model"))


def test_bad_histories_raise_with_their_position():
    bad = (
        '{"version": 1, "operations": [\n {"uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "body": "A",\n'
        '  "cells": {"faces": ["f1"]}, "journal": [{"type": "create", "outputs": ["A.f2"]}]}]}'
    )
    with pytest.raises(tevgn.HistoryError, match=r'^bad\.json:3:\d+: .*unknown reference "A\.f2"'):
        tevgn.run_history(bad, source="bad.json")
    with pytest.raises(tevgn.HistoryError):
        tevgn.run_history("/no/such/history.json")
    with pytest.raises(TypeError):
        tevgn.run_history(42)


def two_operations(journal_of_b):
    return {
        "version": 1,
        "operations": [
            {
                "uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                "body": "A",
                "cells": {"faces": ["f1", "f2"]},
                "journal": [{"type": "create", "outputs": ["A.f1"]}, {"type": "create", "outputs": ["A.f2"]}],
            },
            {
                "uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c9",
                "body": "B",
                "cells": {"faces": ["f1", "f2"]},
                "journal": journal_of_b,
            },
        ],
    }


def test_a_naming_failure_carries_the_trace_chain():
    history = two_operations([{"type": "keep", "inputs": ["A.f1", "A.f2"], "outputs": ["B.f1"]}])
    with pytest.raises(tevgn.NamingError) as raised:
        tevgn.run_history(history)
    message = str(raised.value)
    assert "operation 2 (B, 6ba7b810-9dad-11d1-80b4-00c04fd430c9), journal entry 1 (keep): naming failed" in message
    assert "700 TEVGNJournalTranslator::ConvertItemToNaming" in message
    assert message.index("700 TEVGNJournalTranslator") < message.index("300 TEVGNSession::CreateNaming")


def test_identifier_only_cells_warn_or_fail_when_strict():
    history = two_operations([])  # B's two faces fall to its identifier-only name
    with pytest.warns(tevgn.IdentifierOnlyWarning, match="B.f1 B.f2"):
        model = tevgn.run_history(history)
    assert model.cell("B.f1").name == model.cell("B.f2").name
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pytest.raises(tevgn.NamingError, match="--strict"):
            tevgn.run_history(history, strict=True)


def run_tool(tool, *arguments):
    done = subprocess.run([tool, *map(str, arguments)], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def test_diff_gives_the_tools_verdicts(tool, saved_models):
    before, after = saved_models
    ours = tevgn.diff(tevgn.load_model(str(before)), tevgn.load_model(str(after)))
    theirs = run_tool(tool, "diff", before, after, "--json")
    assert [b["counts"] for b in ours][-1] == {
        "kept": 45, "kept_with_changes": 8, "ambiguous": 0, "related": 0, "lost": 3, "new": 9
    }
    assert [b["pairing"] for b in ours] == ["operation", "operation", "final_result"]
    # Every line, as the tool writes it (a new name's cell is its "new" cell there).
    def tool_line(cell):
        return (cell["status"], cell.get("old"), cell["new"] if isinstance(cell["new"], list) else [cell["new"]])

    assert [[(line["verdict"], line["old"], line["new"]) for line in body["lines"]] for body in ours] == [
        [tool_line(cell) for cell in body["cells"]] for body in theirs["bodies"]
    ]
    assert [(b["old_body"], b["new_body"], b["counts"], b["unnamed_old"]) for b in ours] == [
        (b["old"], b["new"], b["counts"], b["unnamed_old"]) for b in theirs["bodies"]
    ]
    # The pieces of the split edge are told apart by their vertices, both ways; the lost edge says why.
    pad = {line["old"]: line for line in ours[1]["lines"]}
    for piece, other in (("Pad.e12", "Pad.e13"), ("Pad.e13", "Pad.e12")):
        assert pad[piece]["verdict"] == "kept" and pad[piece]["new"] == [other] and pad[piece]["one_to_one"]
        assert pad[piece]["why"].startswith("equal name, 2 candidate(s)")
    fillet = {line["old"]: line for line in ours[2]["lines"]}
    assert fillet["Fillet.e19"]["verdict"] == "lost" and fillet["Fillet.e19"]["new"] == []
    assert len(fillet["Fillet.e19"]["candidates"]) == 8 and "suggestion(s)" in fillet["Fillet.e19"]["why"]


def test_resolve_gives_the_tools_answer(tool, saved_models):
    before, after = saved_models
    old = tevgn.load_model(str(before))
    new = tevgn.load_model(str(after))
    ours = new.resolve([old.cell("Pad.f3").name, old.cell("Pad.e12").name, "nothing-like-it"])
    theirs = run_tool(tool, "resolve", after, "Pad.f3", "Pad.e12", "--from", before, "--json")["names"]
    assert [q["bodies"] for q in ours[:2]] == [q["bodies"] for q in theirs]
    assert ours[1]["bodies"][1] == {"body": "Pad", "equal": ["Pad.e12", "Pad.e13"], "matching": [], "ambiguous": True}
    assert ours[2]["bodies"] == []
    with pytest.raises(KeyError):
        new.resolve(["x"], body="Nope")
