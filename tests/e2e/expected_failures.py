"""The one list of end-to-end cases the client is known to fail, each with why.

Keys are "<test file>.<case>" as the tests name them. A listed case that fails
is reported as an expected failure; a listed case that passes fails the run,
so the list cannot go stale. Each entry is a promise the client does not keep
on this engine (WebKitGTK 2.50, Debian 12) yet.
"""

_BLANK = ("the request is stopped before it leaves, but the page is replaced by an empty one: "
          "WebKitGTK 2.50 tells a top-level navigation from a frame's only for navigations the page "
          "starts in its own frame, so this one is cancelled late (request or load failure), which "
          "leaves a blank page instead of the current one")
_QUERY = ("WebKitGTK 2.50 answers navigator.permissions.query from its own record, which says "
          "'prompt' until a real request of that kind has been denied")

EXPECTED_FAILURES: dict[str, str] = {
    # Navigations that are cancelled but do not leave the page as it was.
    "navigation.link-mailto": _BLANK,
    "navigation.link-custom-scheme": _BLANK,
    "navigation.frame-link-target-top": _BLANK + " (started by a frame of another origin)",
    "navigation.frame-script-top": _BLANK + " (started by a frame of another origin)",
    "navigation.drop-foreign-link": _BLANK + " (started by the view for a dropped link, not by the page)",
    # A middle-click reaches the navigation decision as a link click with mouse
    # button 2; the backend lets it load in the same view instead of treating it
    # as a new-window request.
    "new_windows.link-middle-click": "a middle-click on an application link loads it in the same view",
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
