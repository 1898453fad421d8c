"""Qualified references: made from a model's cells, written as records and read back, resolved."""

import json
import subprocess

import pytest

import tevgn


def test_every_cell_of_a_bounded_body_resolves_back_to_itself(square):
    model = tevgn.load_model(str(square("named")))
    for cell in model.body("Square"):
        reference = cell.reference()
        assert (reference.kind, reference.dimension, reference.name) == (cell.kind, cell.dimension, cell.name.content)
        assert reference.strong and reference.body == "Square"
        again = tevgn.Reference.from_bytes(reference.to_bytes())
        assert again == reference and again.body is None  # the record holds no body
        for held in (reference, again):
            result = model.resolve_reference(held)
            assert (result.verdict, result.basis, result.cell.label) == ("resolved", "equal_name", cell.label)
            assert [(c.cell.label, c.score) for c in result.candidates] == [(cell.label, 1.0)]
            assert result.why


def test_a_reference_holds_the_names_around_its_cell(square):
    body = tevgn.load_model(str(square("named"))).body("Square")

    def groups(id):
        return [(group.role, group.names) for group in body[id].reference().neighbourhood]

    assert groups("f1") == [("outer_loop", [["e1"], ["e2"], ["e3"], ["e4"]]), ("adjacent_faces", [])]
    assert groups("e4") == [("faces", [["f1"]]), ("vertices", [["v4"], ["v1"]])]
    assert groups("v1") == [("edges", [["e1"], ["e4"]]), ("faces", [["f1"]])]
    # In "sides" the vertices carry no name: they stay in the groups, as empty entries.
    sides = tevgn.load_model(str(square("sides"))).body("Square")
    assert [(g.role, g.names) for g in sides["e1"].reference().neighbourhood] == [
        ("faces", [["f1"]]),
        ("vertices", [[], []]),
    ]


EDGES = ["Square.e1", "Square.e2", "Square.e3", "Square.e4"]


@pytest.mark.parametrize(
    "made_in, resolved_in, verdict, basis, candidates, suggestions",
    [
        # Four edges of one name and one neighbourhood: a weak reference, every edge a candidate.
        ("sides", "sides", "ambiguous", "equal_name", EDGES, []),
        # No edge shares a string with "e2" there: lost, the edges around its face offered.
        ("named", "sides", "lost", "neighbourhood", [], EDGES),
        ("sides", "named", "lost", "neighbourhood", [], EDGES),
    ],
)
def test_verdicts_between_namings(square, made_in, resolved_in, verdict, basis, candidates, suggestions):
    reference = tevgn.load_model(str(square(made_in))).cell("Square.e2").reference()
    assert reference.strong == (made_in == "named")
    result = tevgn.load_model(str(square(resolved_in))).resolve_reference(reference)
    assert (result.verdict, result.basis, result.cell) == (verdict, basis, None)
    assert [c.cell.label for c in result.candidates] == candidates
    assert [c.cell.label for c in result.suggestions] == suggestions
    assert len({c.score for c in result.candidates + result.suggestions}) <= 1  # nothing tells them apart


def test_a_cell_without_a_name_has_no_reference(square):
    expected = r"Square\.v1 \(it has no name\)[\s\S]*300 TEVGNResolver::CreateReference"
    with pytest.raises(tevgn.NamingError, match=expected):
        tevgn.load_model(str(square("sides"))).cell("Square.v1").reference()


@pytest.mark.parametrize(
    "damage, message",
    [
        (lambda r: b"", r"truncated: 0 bytes"),
        (lambda r: r[:-3], r"truncated|checksum"),
        (lambda r: b"X" + r[1:], r"bad magic\) at byte 0"),
        (lambda r: r[:-1] + bytes([r[-1] ^ 1]), r"checksum mismatch\) at byte \d+"),
    ],
)
def test_a_damaged_record_raises_with_what_is_wrong(square, damage, message):
    record = tevgn.load_model(str(square("named"))).cell("Square.f1").reference().to_bytes()
    with pytest.raises(tevgn.NamingError, match=message) as raised:
        tevgn.Reference.from_bytes(damage(record))
    assert "TEVGNQualifiedReference::Read" in str(raised.value)


def test_references_across_a_recompute(before_path, after_path):
    before = tevgn.run_history(before_path)
    after = tevgn.run_history(after_path)
    front = before.cell("Pad.f3").reference()
    # The recompute's cell of the equal name, found in the body of the reference's own name.
    equal = after.resolve([before.cell("Pad.f3").name], body="Pad")[0]["bodies"][0]["equal"]
    assert after.resolve_reference(front).cell.label == equal[0]
    # The two pieces of the cut edge share one name; the demo's histories record boundaries, so their
    # vertices tell them apart: each piece resolves, and the two to different cells of that name.
    pieces = [before.cell(label).reference() for label in ("Pad.e12", "Pad.e13")]
    assert all(piece.strong and piece.body == "Pad" for piece in pieces)
    results = [after.resolve_reference(piece) for piece in pieces]
    assert [result.verdict for result in results] == ["resolved", "resolved"]
    assert sorted(result.cell.label for result in results) == ["Pad.e12", "Pad.e13"]
    assert all(result.margin > 0 for result in results)
    # A reference read from bytes names no body: the model has three, so it must be told which.
    unbound = tevgn.Reference.from_bytes(front.to_bytes())
    with pytest.raises(ValueError, match="body="):
        after.resolve_reference(unbound)
    assert after.resolve_reference(unbound, body="Pad").cell.label == equal[0]
    with pytest.raises(KeyError):
        after.resolve_reference(front, body="Nope")


def test_references_round_trip_through_their_json_form(square):
    model = tevgn.load_model(str(square("named")))
    for cell in model.body("Square"):
        reference = cell.reference()
        text = reference.to_json()
        form = json.loads(text)
        assert list(form)[:3] == ["body", "version", "kind"]
        assert (form["body"], form["kind"], tuple(form["name"])) == ("Square", cell.kind, cell.name.content)
        assert [(g["role"], g["names"]) for g in form["neighbourhood"]] == [
            (g.role, g.names) for g in reference.neighbourhood
        ]
        again = tevgn.Reference.from_json(text)
        assert again == reference and again.body == "Square"
        assert again.to_json() == text


def test_what_the_tool_writes_as_json_reads_with_its_body(tool, saved_models):
    before, _ = saved_models
    written = subprocess.run(
        [tool, "ref", str(before), "Pad.e12", "--json"], capture_output=True, text=True, check=True
    )
    from_tool = tevgn.Reference.from_json(written.stdout)
    assert from_tool == tevgn.load_model(str(before)).cell("Pad.e12").reference()
    assert from_tool.body == "Pad"


@pytest.mark.parametrize(
    "edit, message",
    [
        (lambda f: f.update(name=["other"]), r"<json>:5:11: \"name\" does not say what the record says"),
        (lambda f: f.update(colour="red"), r"<json>:\d+:3: an unknown member \"colour\""),
        (lambda f: f.update(version=2), r"<json>:3:14: an unknown reference version 2"),
        (lambda f: f.update(record=f["record"][:-2]), r"the \"record\" is refused: .*checksum mismatch"),
    ],
)
def test_a_damaged_json_form_raises_with_where_and_what(square, edit, message):
    form = json.loads(tevgn.load_model(str(square("named"))).cell("Square.f1").reference().to_json())
    edit(form)
    with pytest.raises(tevgn.NamingError, match=message) as raised:
        tevgn.Reference.from_json(json.dumps(form, indent=2))
    assert "TEVGNQualifiedReference::ReadJson" in str(raised.value)
