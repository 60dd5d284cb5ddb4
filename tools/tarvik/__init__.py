"""Driving the real game from outside: the integration tests' harness, the
image helpers, the heads-up reader and the autopilot that the demo, the
benchmark and the soak share. tools/ must be on the module path (the tools
run from there; CTest sets PYTHONPATH for the integration tests)."""
