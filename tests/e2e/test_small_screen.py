"""A screen smaller than the window: on a 1024 x 600 screen, with a window
manager (openbox, which also keeps windows on the screen itself) or without
one (VELMORA_E2E_WM=0: only the client sizes its window), the window with its
frame and title bar lies inside the screen and the web view gets what is
left, less than the 1200 x 800 asked for."""

import client as clientlib
from e2e import E2E, main

SCREEN = "1024x600"


class SmallScreen(E2E):
    def test_window_fits_the_screen(self):
        with self.case("fits-1024x600"):
            c, wid = self.app()
            inside = lambda f: f[0] >= 0 and f[1] >= 0 and f[0] + f[2] <= 1024 and f[1] + f[3] <= 600
            fitted = clientlib.wait_until(lambda: inside(clientlib.frame(wid, c.display)), 10)
            last = clientlib.frame(wid, c.display)
            w, h, _ = self.wait_page_size(lambda s: s[0] < 1200 or s[1] < 800)
            print(f"\n    1024 x 600 screen: window with frame {last}, page {w} x {h}", flush=True)
            self.shot("small-screen")
            self.assertTrue(fitted, f"the window with its frame lies inside the screen: {last}")
            self.assertTrue(w <= 1024 and h < 600, f"the page got what the screen leaves: {w} x {h}")
            self.assertGreater(h, 300, "and not much less")


if __name__ == "__main__":
    main()
