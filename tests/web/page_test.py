#!/usr/bin/python3
"""The web page in headless Chromium, opened from file:// as a user would.

Driven through Selenium and Debian's chromium-driver. Environment:
  ALIASCONV_PAGE       the built page (build-web/aliasconv.html)
  ALIASCONV_SOURCES    the checkout (examples/ and tests/web/ are read there)
  ALIASCONV_ARTEFACTS  where the screenshots and the measurements are kept
  ALIASCONV_WEB_NODE_MODULES  the npm packages of web/ (axe-core is injected
                       from there into the page for the accessibility runs)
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
NODE_MODULES = pathlib.Path(os.environ.get("ALIASCONV_WEB_NODE_MODULES", "/opt/aliasconv-web/node_modules"))
AXE = NODE_MODULES / "axe-core" / "axe.min.js"
if not AXE.exists():
    print(f"SKIP: no {AXE} (tools/deps web)")
    sys.exit(SKIP)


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
        # The example is checked on the first visit.
        self.wait_for(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-checked"))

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

    def checked(self):
        return self.driver.find_element(By.TAG_NAME, "body").get_attribute("data-checked")

    def open_file(self, path):
        before = self.checked()
        self.by_id("old-file").send_keys(str(path))
        self.wait_for(lambda d: self.checked() != before)

    def set_text(self, text):
        before = self.checked()
        self.driver.execute_script("window.aliasPage.setText(arguments[0])", text)
        self.wait_for(lambda d: self.checked() != before)

    def editor_text(self):
        return self.driver.execute_script("return window.aliasPage.getText()")

    def cursor_line(self):
        return self.driver.execute_script(
            "const s = window.aliasPage.view.state;"
            " return s.doc.lineAt(s.selection.main.head).number")

    def select_finding(self, finding_id):
        item = self.driver.find_element(By.CSS_SELECTOR, f"#findings > li[data-id={finding_id}]")
        item.click()
        return item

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
        """Every request the browser made is the page itself, its worker or
        a file the page saved (blob: addresses), or a picture the page
        holds (the editor's marks, data: addresses): nothing went out."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] != "Network.requestWillBeSent":
                continue
            url = message["params"]["request"]["url"]
            self.assertTrue(url == self.page_url or url.startswith(("blob:", "data:")),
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
        # Each finding is marked in the editor's text and its gutter.
        self.wait_for(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".cm-lintRange-warning")) == 4)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".cm-lintRange-error")), 1)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".cm-lint-marker")), 5)
        self.select_finding("open-quote")
        self.assertIn("Fix: write '\"|/usr/local/bin/notify\\ \\#1\"'", self.text_of("detail"))
        self.driver.set_window_size(1400, 1300)
        self.driver.save_screenshot(str(ARTEFACTS / "page-with-findings.png"))

        # An item goes to its place in the text, by click and by the keyboard.
        self.driver.find_element(By.CSS_SELECTOR, "#findings > li[data-line='5']").click()
        self.assertEqual(self.cursor_line(), 5)
        self.assertIn("cm-content", self.driver.switch_to.active_element.get_attribute("class"))
        # The list is one Tab stop: arrow keys move inside it.
        first = self.driver.find_element(By.CSS_SELECTOR, "#findings > li[tabindex='0']")
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#findings > li[tabindex='0']")), 1)
        first.send_keys(Keys.HOME)
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("data-line"), "3")
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_UP, Keys.ENTER)
        self.assertEqual(self.cursor_line(), 2)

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

    def test_typed_text_is_checked_within_a_second(self):
        self.set_text("")
        editor = self.driver.find_element(By.CSS_SELECTOR, ".cm-content")
        editor.send_keys("staff: ann, bob\nops dave\n")
        self.wait_for(lambda d: self.text_of("summary") == "aliases.old: 1 error, 0 warnings",
                      timeout=1)
        self.assertEqual(self.findings(), [(2, "missing-colon", "error")])
        self.assertEqual(self.text_of("message"), "<:> missing:\n\nopsdave\n(aliases.old)\n")
        # The message links to the finding that explains it.
        self.by_id("failure-finding").find_element(By.TAG_NAME, "a").click()
        self.assertEqual(self.cursor_line(), 2)
        self.assertIn("[missing-colon]", self.text_of("detail"))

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
        # The first Tab stop skips to the findings.
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        skip = self.driver.switch_to.active_element
        self.assertEqual(skip.get_attribute("class"), "skip")
        skip.send_keys(Keys.ENTER)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "findings-heading")
        self.driver.execute_script("document.activeElement.blur()")
        reached = set()
        for _ in range(30):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            active = self.driver.switch_to.active_element
            reached.add(active.get_attribute("id") or active.get_attribute("class"))
        self.assertLessEqual({"old-file", "code-page", "new-name"}, reached)
        # The editor is one stop: Tab leaves it.
        self.assertTrue(any("cm-content" in name for name in reached), reached)

    def test_narrow_screens_need_no_sideways_scrolling(self):
        # 640 pixels: a laptop's window at 200% zoom; 390 and 360: phones.
        self.open_file(FIXTURES / "findings.old")
        for width, mobile in ((640, False), (390, True), (360, True)):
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

    def test_the_example_is_there_on_the_first_visit(self):
        self.assertEqual(self.editor_text(), (SOURCES / "web" / "example.old").read_text())
        self.assertTrue(self.text_of("summary").startswith("aliases.old: 6 aliases"),
                        self.text_of("summary"))
        self.assertEqual(self.findings(), [
            (6, "open-quote", "warning"),
            (8, "second-colon", "warning"),
            (9, "blanks-dropped", "warning"),
            (10, "case-twin", "warning"),
        ])
        # The explanation of an ID is one click away.
        self.select_finding("case-twin")
        self.driver.find_element(By.XPATH, "//div[@id='detail']//button[.='Explain case-twin']").click()
        self.wait_for(lambda d: "case-twin" in self.text_of("detail").split("Explain case-twin")[-1])
        self.driver.set_window_size(1400, 1000)
        self.driver.execute_script("window.scrollTo(0, 0)")
        self.driver.save_screenshot(str(ARTEFACTS / "page-with-the-example.png"))

    def test_a_fix_is_one_click_and_fix_all_gives_the_patched_file(self):
        fixed = (FIXTURES / "example-fixed.old").read_bytes()
        example = (SOURCES / "web" / "example.old").read_text()
        self.select_finding("blanks-dropped")
        before = self.checked()
        self.by_id("fix-selected").click()
        self.wait_for(lambda d: self.checked() != before)
        self.assertIn("announce:    Ann\\ Lee\\ <ann@example.org>, postmaster", self.editor_text())
        self.assertNotIn("blanks-dropped", [f[1] for f in self.findings()])
        # Undo brings the text back.
        before = self.checked()
        self.by_id("undo").click()
        self.assertEqual(self.editor_text(), example)
        self.wait_for(lambda d: self.checked() != before)

        # The fix is also on the mark in the text: hovering shows the finding.
        mark = self.driver.find_element(By.XPATH, "//span[contains(@class, 'cm-lintRange-warning')][contains(., 'Ann Lee')]")
        ActionChains(self.driver).move_to_element(mark).perform()
        tooltip = self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, ".cm-tooltip-lint"))[0]
        self.assertIn("[blanks-dropped]", tooltip.text)
        before = self.checked()
        tooltip.find_element(By.CSS_SELECTOR, ".cm-diagnosticAction").click()
        self.wait_for(lambda d: self.checked() != before)
        self.assertIn("announce:    Ann\\ Lee\\ <ann@example.org>, postmaster", self.editor_text())
        self.by_id("undo").click()
        self.assertEqual(self.editor_text(), example)

        # Fix all: the bytes of the old file with aliascheck -f diff applied.
        self.wait_for(lambda d: not self.by_id("fix-all").get_property("disabled"))
        before = self.checked()
        self.by_id("fix-all").click()
        self.wait_for(lambda d: self.checked() != before)
        self.assertEqual(self.editor_text().encode(), fixed)
        self.by_id("save-old").click()
        self.assertEqual(self.saved_file("aliases.old"), fixed)
        # Copy gives the text of the old file and of the new.
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.driver.execute_script("return location.origin"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        for button, expected in (("copy-old", fixed), ("copy-new", (FIXTURES / "example-fixed.new").read_bytes())):
            with self.subTest(button=button):
                self.by_id(button).click()
                self.wait_for(lambda d: self.by_id(button).get_attribute("data-copied"))
                copied = self.driver.execute_async_script(
                    "navigator.clipboard.readText().then(arguments[0], e => arguments[0]('failed: ' + e))")
                self.assertEqual(copied, expected.decode())
        self.assertEqual(self.text_of("new-text"),
                         (FIXTURES / "example-fixed.new").read_bytes().decode())
        self.by_id("undo").click()
        self.assertEqual(self.editor_text(), example)

        # The patch, as aliascheck -f diff writes it.
        self.wait_for(lambda d: not self.by_id("save-patch").get_property("disabled"))
        self.by_id("save-patch").click()
        self.assertEqual(self.saved_file("aliases.old.patch"), (FIXTURES / "example.patch").read_bytes())

    def test_a_carriage_return_file_keeps_its_bytes_when_fixed(self):
        crlf = (SOURCES / "web" / "example.old").read_bytes().replace(b"\n", b"\r\n")
        path = self.work / "crlf.old"
        path.write_bytes(crlf)
        self.open_file(path)
        self.wait_for(lambda d: not self.by_id("fix-all").get_property("disabled"))
        before = self.checked()
        self.by_id("fix-all").click()
        self.wait_for(lambda d: self.checked() != before)
        expected = (FIXTURES / "example-fixed.old").read_bytes().replace(b"\n", b"\r\n")
        self.by_id("save-old").click()
        self.assertEqual(self.saved_file("crlf.old"), expected)

    def test_a_file_that_is_not_utf8_keeps_its_bytes(self):
        # Latin-1: edited as one character for each byte; the fix of a line
        # with such a byte comes with Fix all, which keeps every other byte.
        self.open_file(FIXTURES / "latin1.old")
        self.assertIn("not UTF-8", self.text_of("source"))
        self.assertIn("caf\u00e9:", self.editor_text())
        self.select_finding("blanks-dropped")
        self.assertTrue(self.driver.find_elements(By.ID, "fix-selected"))
        self.driver.find_elements(By.CSS_SELECTOR, "#findings > li[data-id=blanks-dropped]")[1].click()
        self.assertEqual(self.driver.find_elements(By.ID, "fix-selected"), [])
        before = self.checked()
        self.by_id("fix-all").click()
        self.wait_for(lambda d: self.checked() != before)
        self.by_id("save-old").click()
        self.assertEqual(self.saved_file("latin1.old"), (FIXTURES / "latin1-fixed.old").read_bytes())

    def test_opening_a_file_over_edited_text_asks_first(self):
        editor = self.driver.find_element(By.CSS_SELECTOR, ".cm-content")
        editor.send_keys("extra: line\n")
        self.by_id("old-file").send_keys(str(FIXTURES / "findings.old"))
        alert = self.wait_for(lambda d: d.switch_to.alert)
        self.assertIn("Replace the edited text", alert.text)
        alert.dismiss()
        self.assertIn("extra: line", self.editor_text())

    def test_the_code_page_hint_offers_the_select(self):
        self.open_file(FIXTURES / "shift-jis.old")
        self.assertIn("not UTF-8", self.text_of("source"))
        hint = self.by_id("code-page-hint")
        self.assertFalse(hint.get_property("hidden"))
        before = self.checked()
        hint.find_element(By.TAG_NAME, "button").click()
        self.wait_for(lambda d: self.checked() != before)
        self.assertEqual(Select(self.by_id("code-page")).first_selected_option.get_attribute("value"), "932")
        self.assertEqual(self.findings(), [])

    def test_repeats_are_folded_and_the_filters_choose(self):
        text = "".join(f"user{i}: Ann Lee <a{i}@example.org>\n" for i in range(25)) + "ops dave\n"
        self.set_text(text)
        items = self.findings()
        # The error first; ten of the repeats, then one item for the rest.
        self.assertEqual(items[0], (26, "missing-colon", "error"))
        self.assertEqual(len(items), 1 + 10 + 1)
        folded = self.driver.find_element(By.CSS_SELECTOR, "#findings > li[data-count]")
        self.assertEqual(folded.get_attribute("data-count"), "15")
        self.assertEqual(folded.text, "15 more 'blanks-dropped' - show")
        folded.click()
        self.assertEqual(len(self.findings()), 26)
        # The summary's counts choose a severity.
        self.by_id("summary").find_element(By.PARTIAL_LINK_TEXT, "error").click()
        self.assertEqual(self.findings(), [(26, "missing-colon", "error")])
        Select(self.by_id("filter-severity")).select_by_value("all")
        Select(self.by_id("filter-id")).select_by_value("blanks-dropped")
        self.assertEqual({f[1] for f in self.findings()}, {"blanks-dropped"})

    def run_axe(self):
        self.driver.execute_script(AXE.read_text() + "\n;return true;")
        result = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            " axe.run(document).then(r => done(r.violations.map(v =>"
            " v.id + ': ' + v.nodes.map(n => n.target.join(' ') + ' ' + n.failureSummary).join(' | '))))"
            ".catch(e => done(['axe failed: ' + e]));")
        return result

    def test_no_accessibility_violations_light_and_dark(self):
        self.open_file(FIXTURES / "findings.old")
        self.select_finding("open-quote")
        for scheme in ("light", "dark"):
            with self.subTest(scheme=scheme):
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                self.assertEqual(self.run_axe(), [])
                self.driver.save_screenshot(str(ARTEFACTS / f"page-{scheme}.png"))
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def shown_in(self, text):
        """Milliseconds from handing the editor text to its check shown."""
        before = self.checked()
        self.driver.execute_script("""
            window.shownAt = 0;
            new MutationObserver((changes, observer) => {
              window.shownAt = performance.now();
              observer.disconnect();
            }).observe(document.body, { attributes: true, attributeFilter: ["data-checked"] });
            window.bigText = arguments[0];
            window.t0 = performance.now();
            window.aliasPage.setText(window.bigText);""", text)
        self.wait_for(lambda d: self.checked() != before, timeout=60)
        return self.driver.execute_script("return window.shownAt - window.t0")

    def test_a_big_file_keeps_the_page_free(self):
        # About 2 MB with some 20,000 findings: every line drops blanks.
        line = "member{0:05d}: Ann Lee <ann.lee.{0:05d}@mail.example.org>, bob.roe.{0:05d}@example.org, c{0}, dave.doe\n"
        text = "".join(line.format(i) for i in range(21000))
        self.assertGreater(len(text), 2_000_000)
        small = "".join(line.format(i) for i in range(320))
        self.assertGreater(len(small), 30_000)
        supported = self.driver.execute_script("return PerformanceObserver.supportedEntryTypes")
        self.assertLessEqual({"longtask", "long-animation-frame"}, set(supported))
        small_ms = self.shown_in(small)
        small_worker_ms = self.driver.execute_script("return window.aliasPage.timing().worker")
        # From when the editor holds the text (a frame after it is handed
        # over) until the check is shown, tasks and frames of 50 ms or more
        # are reported.
        before = self.checked()
        self.driver.execute_script("""
            window.bigText = arguments[0];
            window.longest = { task: 0, frame: 0 };
            window.frames = [];
            window.shownAt = 0;
            new MutationObserver((changes, observer) => {
              window.shownAt = performance.now();
              observer.disconnect();
            }).observe(document.body, { attributes: true, attributeFilter: ["data-checked"] });
            window.t0 = performance.now();
            window.aliasPage.setText(window.bigText);
            window.setTextMs = performance.now() - window.t0;
            requestAnimationFrame(() => setTimeout(() => {
              window.loaded = performance.now() - window.t0;
              // A frame that began before is the one that took the text in
              // (with the test's own 2 MB argument): reported late, not kept.
              const from = performance.now();
              new PerformanceObserver((list) => {
                for (const e of list.getEntries()) {
                  if (e.startTime >= from) window.longest.task = Math.max(window.longest.task, e.duration);
                }
              }).observe({ type: "longtask" });
              new PerformanceObserver((list) => {
                for (const e of list.getEntries()) {
                  if (e.startTime < from) continue;
                  window.longest.frame = Math.max(window.longest.frame, e.duration);
                  // What the frame ran, for the message when it is too long.
                  window.frames.push([Math.round(e.startTime - window.t0), Math.round(e.duration),
                                      e.scripts.map(s => s.invoker + " " + Math.round(s.duration))]);
                }
              }).observe({ type: "long-animation-frame" });
            }, 0));""", text)
        self.wait_for(lambda d: self.checked() != before, timeout=60)
        big_ms, loaded_ms, set_text_ms = self.driver.execute_script(
            "return [window.shownAt - window.t0, window.loaded, window.setTextMs]")
        big_worker_ms = self.driver.execute_script("return window.aliasPage.timing().worker")
        summary = self.text_of("summary")
        self.assertEqual(summary, "aliases.old: 1 error, 21000 warnings")
        self.driver.execute_script("window.frames.push(['shown', Math.round(window.shownAt - window.t0)])")
        # Scrolling through the text hands the editor the findings there.
        self.driver.execute_script("""
            const view = window.aliasPage.view;
            view.dispatch({ selection: { anchor: view.state.doc.length - 1 }, scrollIntoView: true });""")
        self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, ".cm-lintRange-warning"))
        self.driver.execute_script("window.frames.push(['scrolled', Math.round(performance.now() - window.t0)])")
        # Typing in the big file: the page answers at once, the check follows.
        self.driver.find_element(By.CSS_SELECTOR, ".cm-content").send_keys("x")
        self.wait_for(lambda d: not self.by_id("progress").get_property("hidden"))
        self.by_id("cancel").click()
        self.assertIn("cancelled", self.text_of("summary"))
        self.driver.execute_script("return new Promise(r => setTimeout(r, 300))")
        longest = self.driver.execute_script("return window.longest")
        paint = self.driver.execute_script(
            "const p = performance.getEntriesByName('first-contentful-paint')[0]; return p ? p.startTime : -1")
        measured = {"page bytes": PAGE.stat().st_size, "first contentful paint ms": round(paint),
                    "30 KB results ms": round(small_ms), "30 KB in the worker ms": round(small_worker_ms),
                    "2 MB setText ms": round(set_text_ms),
                    "2 MB in the editor (next frame) ms": round(loaded_ms),
                    "2 MB results ms": round(big_ms), "2 MB in the worker ms": round(big_worker_ms),
                    "longest task ms (0: none of 50 ms or more)": round(longest["task"]),
                    "longest animation frame ms (0: none of 50 ms or more)": round(longest["frame"])}
        (ARTEFACTS / "measurements.json").write_text(json.dumps(measured, indent=2) + "\n")
        print(measured, file=sys.stderr)
        frames = self.driver.execute_script("return window.frames")
        self.assertLess(longest["task"], 50, (measured, frames))
        self.assertLessEqual(longest["frame"], 100, (measured, frames))

if __name__ == "__main__":
    unittest.main(verbosity=2)
