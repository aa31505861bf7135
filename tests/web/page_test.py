#!/usr/bin/python3
"""The web page in headless Chromium, opened from file:// as a user would.

Driven through Selenium and Debian's chromium-driver. Environment:
  ALIASCONV_PAGE       the built page (build-web/aliasconv.html)
  ALIASCONV_SOURCES    the checkout (examples/ and tests/web/ are read there)
  ALIASCONV_ARTEFACTS  where the screenshots are kept
Exits 77 (skipped) when Selenium, Chromium or its driver is missing.
"""

import functools
import http.server
import json
import os
import pathlib
import shutil
import sys
import tempfile
import threading
import unittest

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"

# CI sets ALIASCONV_WEB_MUST_RUN: there a missing tool is a failure.
SKIP = 1 if os.environ.get("ALIASCONV_WEB_MUST_RUN") else SKIP

try:
    from selenium import webdriver
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("SKIP: no Selenium for this Python (Debian: python3-selenium)")
    sys.exit(SKIP)
for program in (CHROMIUM, DRIVER):
    if not os.access(program, os.X_OK):
        print(f"SKIP: no {program} (Debian: chromium, chromium-driver)")
        sys.exit(SKIP)

PAGE = pathlib.Path(os.environ.get("ALIASCONV_PAGE", "build-web/aliasconv.html")).resolve()
SOURCES = pathlib.Path(os.environ.get("ALIASCONV_SOURCES", ".")).resolve()
ARTEFACTS = pathlib.Path(os.environ.get("ALIASCONV_ARTEFACTS", "build-web/artefacts")).resolve()
FIXTURES = SOURCES / "tests" / "web"


def start_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    # A closed network: Chromium's own background traffic is turned off, so
    # that every request in the log is the page's.
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                 f"--user-data-dir={profile}", "--window-size=1400,1000"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": str(downloads)})
    return driver


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="aliasconv-page-"))
        cls.downloads = cls.work / "downloads"
        cls.downloads.mkdir()
        cls.driver = start_browser(cls.work / "profile", cls.downloads)
        ARTEFACTS.mkdir(parents=True, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        for saved in self.downloads.iterdir():
            saved.unlink()
        self.driver.set_window_size(1400, 1000)
        self.load(PAGE.as_uri())

    def load(self, url):
        # What the browser loaded before (its new tab, another page) is not
        # this page's.
        self.driver.get_log("performance")
        self.page_url = url
        self.driver.get(url)
        self.wait_for(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))

    def tearDown(self):
        self.assert_nothing_requested()
        self.assert_no_console_errors()

    # --- helpers ----------------------------------------------------------

    def wait_for(self, condition, timeout=20):
        return WebDriverWait(self.driver, timeout).until(condition)

    def by_id(self, name):
        return self.driver.find_element(By.ID, name)

    def text_of(self, name):
        return self.by_id(name).get_property("textContent")

    def open_file(self, path):
        before = self.text_of("summary")
        self.by_id("old-file").send_keys(str(path))
        self.wait_for(lambda d: self.text_of("summary") not in ("", "Loading…", before))

    def findings(self):
        return [(int(li.get_attribute("data-line")), li.get_attribute("data-id"),
                 li.get_attribute("data-severity"))
                for li in self.driver.find_elements(By.CSS_SELECTOR, "#findings > li")]

    def saved_file(self, name):
        target = self.downloads / name
        self.wait_for(lambda d: target.exists() and
                      not any(self.downloads.glob("*.crdownload")))
        return target.read_bytes()

    def assert_saved_as_the_example(self, name):
        """Saved under name, the new file equals the example's conversion."""
        if self.by_id("new-name").get_property("value") != name:
            self.by_id("new-name").clear()
            self.by_id("new-name").send_keys(name)
        self.by_id("save").click()
        expected = (SOURCES / "examples" / "aliases.new").read_bytes()
        self.assertEqual(self.saved_file(name), expected)

    def assert_nothing_requested(self):
        """Every request the browser made is the page itself or a file the
        page saved (a blob: address): nothing went out."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] != "Network.requestWillBeSent":
                continue
            url = message["params"]["request"]["url"]
            self.assertTrue(url == self.page_url or url.startswith("blob:"),
                            f"the page requested {url[:200]}")

    def assert_no_console_errors(self):
        severe = [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(severe, [])

    # --- cases ------------------------------------------------------------

    def test_the_example_converts_and_saves_byte_for_byte(self):
        self.open_file(SOURCES / "examples" / "aliases.old")
        self.assertTrue(self.text_of("summary").startswith("aliases.old: 5 aliases"),
                        self.text_of("summary"))
        self.assertTrue(self.by_id("failure").get_property("hidden"))
        expected = (SOURCES / "examples" / "aliases.new").read_bytes()
        self.assertEqual(self.text_of("new-text"), expected.decode("ascii"))
        self.assertEqual(self.by_id("new-name").get_property("value"), "aliases.new")
        self.assert_saved_as_the_example("chosen name.new")

    def test_a_static_web_server_serves_it_as_it_is(self):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(PAGE.parent))
        handler.log_message = lambda *args: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.load(f"http://127.0.0.1:{server.server_port}/{PAGE.name}")
            self.open_file(SOURCES / "examples" / "aliases.old")
            self.assert_saved_as_the_example("aliases.new")
        finally:
            server.shutdown()
            server.server_close()

    def test_findings_are_shown_at_their_lines(self):
        self.open_file(FIXTURES / "findings.old")
        self.assertEqual(self.text_of("summary"), "findings.old: 1 error, 4 warnings")
        self.assertEqual(self.findings(), [
            (2, "missing-colon", "error"),
            (3, "open-quote", "warning"),
            (4, "self-member", "warning"),
            (5, "second-colon", "warning"),
            (6, "case-twin", "warning"),
        ])
        for line, finding_id, severity in self.findings():
            # The finding's words follow its line in the file's view.
            mark = self.driver.find_element(
                By.CSS_SELECTOR, f"#old-line-{line} + .finding-mark")
            self.assertIn(f"[{finding_id}]", mark.text)
            self.assertIn(severity, mark.get_attribute("class"))
        open_quote = self.driver.find_element(By.CSS_SELECTOR, "#findings > li[data-id=open-quote]")
        self.assertIn("fix: replace columns 8-34 with '\"|/usr/local/bin/notify\\ \\#1\"'",
                      open_quote.text)
        self.driver.set_window_size(1400, 1300)
        self.driver.save_screenshot(str(ARTEFACTS / "page-with-findings.png"))

        # A finding's link goes to its line, by click and by the keyboard.
        self.driver.find_element(By.CSS_SELECTOR, "#findings > li[data-line='5'] a").click()
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "old-line-5")
        self.driver.find_element(By.CSS_SELECTOR, "#findings > li[data-line='2'] a").send_keys(
            Keys.ENTER)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "old-line-2")

    def test_a_file_that_fails_shows_the_converters_message(self):
        self.open_file(FIXTURES / "fails.old")
        self.assertFalse(self.by_id("failure").get_property("hidden"))
        self.assertEqual(self.text_of("message"), "<:> missing:\n\nfrontdesked\n(fails.old)\n")
        self.assertTrue(self.by_id("save").get_property("disabled"))
        self.assertEqual(self.text_of("new-text"), "")

    def test_the_code_page_changes_what_a_shift_jis_file_gives(self):
        cases = [  # code page, summary, findings
            ("0", "shift-jis.old: 2 aliases, 3 members, 10 of 31999 bytes, 1 warning",
             [(1, "code-page", "warning")]),
            ("932", "shift-jis.old: 2 aliases, 3 members, 11 of 31999 bytes", []),
        ]
        self.open_file(FIXTURES / "shift-jis.old")
        new_texts = []
        for code_page, summary, findings in cases:
            with self.subTest(code_page=code_page):
                Select(self.by_id("code-page")).select_by_value(code_page)
                self.wait_for(lambda d: self.text_of("summary") == summary)
                self.assertEqual(self.findings(), findings)
                new_texts.append(self.text_of("new-text"))
        # Under 932 the two bytes are one character, shown as one.
        self.assertIn("\u30bd", new_texts[1])
        self.assertNotEqual(new_texts[0], new_texts[1])

    def test_pasted_text_is_checked(self):
        self.by_id("old-text").send_keys("staff: ann, bob\nops dave\n")
        self.wait_for(lambda d: self.text_of("summary") == "pasted text: 1 error, 0 warnings")
        self.assertEqual(self.findings(), [(2, "missing-colon", "error")])
        self.assertEqual(self.text_of("message"), "<:> missing:\n\nopsdave\n(pasted text)\n")

    def test_a_dropped_file_is_checked_byte_for_byte(self):
        # CR LF and a Shift_JIS character, as a file dropped from the desktop.
        self.driver.execute_script("""
            const bytes = new Uint8Array([0x78, 0x3a, 0x20, 0x83, 0x5c, 0x0d, 0x0a]);
            const drop = new DataTransfer();
            drop.items.add(new File([bytes], "dropped.old"));
            document.body.dispatchEvent(new DragEvent("drop", {dataTransfer: drop, bubbles: true}));
        """)
        self.wait_for(lambda d: self.text_of("summary").startswith("dropped.old: "))
        self.assertEqual(self.findings(), [(1, "code-page", "warning")])
        self.assertEqual(self.by_id("new-name").get_property("value"), "dropped.new")

    def test_every_control_is_labelled_and_reached_by_the_keyboard(self):
        controls = self.driver.find_elements(By.CSS_SELECTOR, "input, select, textarea, button")
        for control in controls:
            with self.subTest(control=control.get_attribute("id")):
                labelled = self.driver.execute_script(
                    "return arguments[0].labels.length > 0 || arguments[0].hasAttribute('aria-label')"
                    " || arguments[0].textContent.trim() !== ''", control)
                self.assertTrue(labelled)
        reached = set()
        for _ in range(20):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            reached.add(self.driver.switch_to.active_element.get_attribute("id"))
        self.assertLessEqual({"old-file", "code-page", "old-text", "new-name"}, reached)

    def test_narrow_screens_need_no_sideways_scrolling(self):
        # 640 pixels: a laptop's window at 200% zoom; 360: a phone.
        self.open_file(FIXTURES / "findings.old")
        for width, mobile in ((640, False), (360, True)):
            with self.subTest(width=width):
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": 800, "deviceScaleFactor": 1, "mobile": mobile})
                overflow = self.driver.execute_script(
                    "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
                wide = self.driver.execute_script(
                    "return [...document.querySelectorAll('body *')].filter(e =>"
                    " e.getBoundingClientRect().right > document.documentElement.clientWidth)"
                    ".map(e => e.tagName + '#' + e.id + '.' + e.className).slice(0, 5)")
                self.assertLessEqual(overflow, 0, wide)
        self.driver.save_screenshot(str(ARTEFACTS / "page-on-a-phone.png"))
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
