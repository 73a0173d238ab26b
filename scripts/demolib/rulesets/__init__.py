"""One module per rule set: its sandbox, its generated assets and its script of events."""
