"""The one list of end-to-end cases the client is known to fail, each with why.

Keys are "<test file>.<case>" as the tests name them. A listed case that fails
is reported as an expected failure; a listed case that passes fails the run,
so the list cannot go stale. Each entry is a promise the client does not keep
on this engine (WebKitGTK 2.50, Debian 12) yet.
"""

_QUERY = ("WebKitGTK 2.50 answers navigator.permissions.query from its own record, which says "
          "'prompt' until a real request of that kind has been denied")

EXPECTED_FAILURES: dict[str, str] = {
    # Permission queries: the requests themselves are denied, the query does not say so.
    "permissions.query-before-geolocation": _QUERY,
    "permissions.query-before-notifications": _QUERY,
    "permissions.query-before-camera": _QUERY,
    "permissions.query-before-microphone": _QUERY,
    "permissions.query-after-camera": _QUERY + " (no camera here: the request fails before it is asked)",
    "permissions.query-after-microphone": _QUERY + " (no microphone here: the request fails before it is asked)",
    # With intelligent tracking prevention off, frames of other origins already
    # have their storage; the engine grants requestStorageAccess() without a
    # permission request, so no policy is asked.
    "permissions.storage-access": "granted by the engine without a permission request (tracking prevention off)",
}
