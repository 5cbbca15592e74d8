"""The one list of end-to-end cases the client is known to fail, each with why.

Keys are "<test file>.<case>" as the tests name them. A listed case that fails
is reported as an expected failure; a listed case that passes fails the run,
so the list cannot go stale.
"""

EXPECTED_FAILURES: dict[str, str] = {
}
