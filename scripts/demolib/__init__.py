"""The demo's pieces: the player wrapper, the X display set-up, the generated assets, the run
and its record, and one module of events per rule set (rulesets/)."""
