#!/usr/bin/env python3
"""The peer benchmark: tambo against less and info (and pinfo) on the same
manuals, over a pseudo-terminal of 80 x 25, with the same keys.

It builds one database from the machine's Info manuals (each converted with
tambo-build --from-info, their sources merged into one; a generated corpus
when the machine has none), runs the programs through peer_drive in rounds,
the programs interleaved in every round, and prints the medians as a table
with ratios. Also: the database's size against gzip -9 and xz -9 of its text
(tambo-build --text), its decompiling against its compiling, and page decoding
(peer_decode: every page loaded; and with every line expanded) against gunzip.
And the goals of speed and size through the real program: Find Text over the
database against grep -c -i -F on its text; the first open of an Info manual
and of a man page not imported yet against info and man; the first frame's
and a one-line scroll's bytes on every TERM against the fewest for that
change; a picture page's bytes (peer_picture) against chafa's and
img2sixel's for the same image; importing one manual repeated 1, 4 and 16
times, and the peak memory of every Info manual's import.

  bench/peers/peers.py --build BUILD_DIR [--rounds N] [--work DIR] [--tambo BIN]

BUILD_DIR holds src/startup/tambo, tools/tambo-build/tambo-build and
bench/peer_drive (a build with TAMBO_BENCH on).
"""
import argparse
import glob
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROWS, COLS = 25, 80
QUIET_MS = 150
# The manual whose Top page every program starts at, and the node its first
# link leads to.
START_MANUAL = "coreutils"
LINK_TARGET = "Introduction"

PAGE_NAME = re.compile(r"^@page ([A-Za-z_][A-Za-z0-9_.\-]*)")
TOPIC = re.compile(r"^@topic (-?\d+) ([A-Za-z_][A-Za-z0-9_.\-]*)\s*$")
LINK = re.compile(r"\{(?!\{)([^{}]*)\|([A-Za-z_][A-Za-z0-9_.\-]*)\}")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def manuals():
    """The Info manuals of this machine: the first file of each."""
    found = []
    for d in ("/usr/share/info", "/usr/local/share/info"):
        for f in sorted(glob.glob(os.path.join(d, "*.info*"))):
            base = os.path.basename(f)
            if re.search(r"\.info-\d+(\.gz)?$", base):
                continue  # a later part of a split manual
            found.append(f)
    return found


def merge_sources(sources, out_path):
    """Merges decompiled sources into one: every page name gets its
    manual's prefix; the home page is the start manual's home."""
    lines_out = ["@name Info manuals of this machine", ""]
    topics = {}  # (manual, code) -> page
    for n, (name, text) in enumerate(sources):
        prefix = "m%d_" % n
        for line in text.splitlines():
            if line.startswith("@name") or line.startswith("@#"):
                continue
            m = TOPIC.match(line)
            if m:
                topics[(name, m.group(1))] = prefix + m.group(2)
                continue
            m = PAGE_NAME.match(line)
            if m:
                line = "@page " + prefix + m.group(1) + line[m.end():]
            elif line.startswith("@link "):
                parts = line.split(" ")
                if len(parts) >= 5 and re.match(r"[A-Za-z_]", parts[4]):
                    parts[4] = prefix + parts[4]
                line = " ".join(parts)
            elif not line.startswith("@"):
                line = LINK.sub(lambda k: "{%s|%s%s}" % (k.group(1), prefix, k.group(2)), line)
            lines_out.append(line)
    home = topics.get((START_MANUAL, "-8"))
    index = topics.get((START_MANUAL, "-7"), home)
    lines_out.insert(1, "@topic -8 %s" % home)
    lines_out.insert(2, "@topic -7 %s" % index)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines_out) + "\n")


def generated_corpus(path):
    """A corpus of linked pages when the machine has no Info manuals."""
    words = ("page manual viewer link text screen option command file value "
             "terminal database index topic search history window").split()
    out = ["@name Generated corpus", "@topic -8 p0", "@topic -7 p0"]
    for p in range(2000):
        out.append("@page p%d" % p)
        out.append("@title Page %d" % p)
        out.append("Next: {Page %d|p%d}" % (p + 1, (p + 1) % 2000))
        for line in range(60):
            out.append(" ".join(words[(p * 7 + line * 3 + k) % len(words)] for k in range(11)))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


# The viewer's kernel block: the most heap a database it opens may need.
VIEWER_KERNEL_BLOCK = 65280


def build_database(tools, work):
    src = os.path.join(work, "peers.src")
    db = os.path.join(work, "peers.tmb")
    sources = []
    for f in manuals():
        name = re.sub(r"\.info(\.gz)?$", "", os.path.basename(f))
        one = os.path.join(work, "one.tmb")
        try:
            run([tools["build"], "--from-info", f, "-o", one])
            text = run([tools["build"], "--decompile", one]).stdout.decode("utf-8")
        except subprocess.CalledProcessError:
            print("  (left out %s: it does not convert)" % name, file=sys.stderr)
            continue
        sources.append((name, text))
    left_out = []
    while True:
        if sources and any(n == START_MANUAL for n, _ in sources):
            merge_sources(sources, src)
            kind = "%d Info manuals" % len(sources)
        else:
            generated_corpus(src)
            kind = "a generated corpus"
        t = time.perf_counter()
        res = subprocess.run([tools["build"], src, "-o", db], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        compile_s = time.perf_counter() - t
        err = res.stderr.decode("utf-8", "replace")
        if res.returncode == 0:
            # The format takes a heap need up to 65,500 bytes, but the viewer's
            # kernel block holds 65,280: a database above that does not open.
            info = run([tools["build"], "--info", db]).stdout.decode("utf-8", "replace")
            need = re.search(r"Heap need:\s+(\d+)", info)
            if need is None or int(need.group(1)) <= VIEWER_KERNEL_BLOCK:
                break
            err = "heap need %s above the viewer's %d" % (need.group(1), VIEWER_KERNEL_BLOCK)
        others = [s for s in sources if s[0] != START_MANUAL]
        if "heap need" not in err or not others:
            sys.exit("peers: the merged database does not build:\n" + err[:2000])
        # One database holds only so much: the biggest manual goes first.
        biggest = max(others, key=lambda s: len(s[1]))
        sources.remove(biggest)
        left_out.append(biggest[0])
    if left_out:
        kind += " (left out, too big for one database: %s)" % ", ".join(left_out)
    return src, db, kind, compile_s


def node_text(manual, node, out):
    run(["info", "-f", manual, "-n", node, "-o", out])


def drive(tools, steps, cmd, env, cwd, marks=(), quiet_ms=QUIET_MS):
    """Runs cmd under peer_drive; per step (ms, bytes, minimum bytes, ms to
    the mark or None)."""
    args = [tools["drive"], "--rows", str(ROWS), "--cols", str(COLS), "--quiet", str(quiet_ms)]
    for name, keys in steps:
        args += ["--step", "%s=%s" % (name, keys)]
    for name, text in marks:
        args += ["--mark", "%s=%s" % (name, text)]
    args += ["--quit", "\\e\\e\\e", "--"] + cmd
    res = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, cwd=cwd, timeout=120)
    got = {}
    for line in res.stdout.decode().splitlines():
        m = re.match(r"STEP (\S+) ms=([\d.]+) bytes=(\d+) min=(\d+)(?: mark=(-?[\d.]+))?", line)
        if m:
            mark = float(m.group(5)) if m.group(5) is not None and float(m.group(5)) >= 0 else None
            got[m.group(1)] = (float(m.group(2)), int(m.group(3)), int(m.group(4)), mark)
    return got


# Find Text through the terminal: F4, a word on no page, Enter (the first
# search, timed to the frame that says so); Enter closes that box; F4 and
# Enter search again for the word the dialog proposes (repeated).
FIND_WORD = "zygotexq"
FIND_STEPS = [("_f4", "\\eOS"), ("_type", FIND_WORD), ("find_first", "\\r"), ("_ok", "\\r"),
              ("_f4again", "\\eOS"), ("find_repeated", "\\r")]
FIND_MARKS = [("find_first", "Text not found"), ("find_repeated", "Text not found")]


def grep_ms(text_path):
    """One run of grep -c -i -F over the text, as a process; ms."""
    t = time.perf_counter()
    subprocess.run(["grep", "-c", "-i", "-F", FIND_WORD, text_path], stdout=subprocess.DEVNULL)
    return (time.perf_counter() - t) * 1e3


def timed_child(cmd):
    """Runs cmd to its end; (seconds, peak resident kB or None, exit code).
    The peak is GNU time's (%M) where it is installed: the resource usage
    of a child of this process would count the memory of the fork that
    started it."""
    peak_file = None
    if os.access("/usr/bin/time", os.X_OK):
        peak_file = "/tmp/peers-peak-%d" % os.getpid()
        cmd = ["/usr/bin/time", "-o", peak_file, "-f", "%M"] + cmd
    t = time.perf_counter()
    rc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - t
    peak = None
    if peak_file:
        try:
            peak = int(open(peak_file).read().split()[-1])
        except (OSError, ValueError, IndexError):
            peak = None
        if os.path.exists(peak_file):
            os.remove(peak_file)
    return seconds, peak, rc


# The quiet that ends a first open: an import shows nothing until it is done.
FIRST_OPEN_QUIET_MS = 2500

# The terminals whose first frame and one-line scroll are weighed against
# the fewest bytes for the same change.
TERMS = ["xterm-256color", "xterm", "tmux-256color", "screen", "linux", "vt100"]


def term_bytes(tools, db, env, cwd):
    """Per TERM: (first-frame bytes, its minimum, scroll bytes, its minimum)."""
    out = {}
    for term in TERMS:
        got = drive(tools, [("scroll", "\\e[B")], [tools["tambo"], "/M=" + db], dict(env, TERM=term), cwd)
        if "launch" in got and "scroll" in got:
            out[term] = (got["launch"][1], got["launch"][2], got["scroll"][1], got["scroll"][2])
    return out


def first_open(tools, cmd, env, cwd, fresh_cache):
    """The launch of cmd to its first complete frame, ms (None if it failed);
    with fresh_cache, in a cache folder of its own (nothing imported yet)."""
    penv = dict(env)
    cache = None
    if fresh_cache:
        cache = os.path.join(cwd, "..", "cache-%d" % time.monotonic_ns())
        os.makedirs(cache)
        penv["XDG_CACHE_HOME"] = os.path.abspath(cache)
    # An import writes nothing until its first frame: a long quiet.
    got = drive(tools, [], cmd, penv, cwd, quiet_ms=FIRST_OPEN_QUIET_MS)
    if cache:
        shutil.rmtree(cache, ignore_errors=True)
    return got["launch"][0] if "launch" in got else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--work", default=None)
    ap.add_argument("--tambo", default=None, help="the viewer to measure (default: the build's)")
    ap.add_argument("--tambo-build", default=None, help="the database tool (default: the build's)")
    a = ap.parse_args()
    tools = {
        "tambo": os.path.abspath(a.tambo or os.path.join(a.build, "src/startup/tambo")),
        "build": os.path.abspath(a.tambo_build or os.path.join(a.build, "tools/tambo-build/tambo-build")),
        "drive": os.path.abspath(os.path.join(a.build, "bench/peer_drive")),
        "decode": os.path.abspath(os.path.join(a.build, "bench/peer_decode")),
        "picture": os.path.abspath(os.path.join(a.build, "bench/peer_picture")),
    }
    for k, v in tools.items():
        if not os.access(v, os.X_OK):
            sys.exit("peers: %s not found (%s)" % (k, v))
    work = os.path.abspath(a.work or os.path.join(a.build, "peers"))
    os.makedirs(work, exist_ok=True)
    print("Building the database ...", file=sys.stderr)
    src, db, kind, compile_s = build_database(tools, work)

    # Configurations: default settings, and the zoom saved off.
    cfg_default = os.path.join(work, "cfg-default")
    cfg_nozoom = os.path.join(work, "cfg-nozoom")
    for d in (cfg_default, cfg_nozoom):
        os.makedirs(d, exist_ok=True)
        ini = os.path.join(d, "TAMBO.INI")
        if os.path.exists(ini):
            os.remove(ini)
    with open(os.path.join(cfg_nozoom, "TAMBO.INI"), "w") as f:
        f.write("[Viewer Global]\nvidZoomDisable=1\n")
    # The text of the two pages for less.
    have_info = shutil.which("info") is not None
    top_txt = os.path.join(work, "top.txt")
    intro_txt = os.path.join(work, "intro.txt")
    if have_info and kind[0].isdigit():
        node_text(START_MANUAL, "Top", top_txt)
        node_text(START_MANUAL, LINK_TARGET, intro_txt)
    else:
        run([tools["build"], "--text", db, "-o", os.path.join(work, "all.txt")])
        pages = open(os.path.join(work, "all.txt"), encoding="utf-8").read().split("\f")
        pages = [p for p in pages if p.strip()]
        open(top_txt, "w").write(pages[0])
        open(intro_txt, "w").write(pages[1] if len(pages) > 1 else pages[0])

    # The programs run in a folder of their own: the database and the two
    # texts, none of the scratch files above (the viewer's file list looks
    # at every database of its current folder).
    run_dir = os.path.join(work, "run")
    os.makedirs(run_dir, exist_ok=True)
    for f in (db, top_txt, intro_txt):
        shutil.copy(f, run_dir)
    db, top_txt, intro_txt = (os.path.join(run_dir, os.path.basename(f)) for f in (db, top_txt, intro_txt))
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8", COLORTERM="",
               LESS="", INFOPATH="/usr/share/info")
    env.pop("COLORTERM")
    # A plain terminal, not a multiplexer's pane.
    for name in ("TMUX", "TMUX_PANE", "STY"):
        env.pop(name, None)
    down = "\\e[B"
    programs = []
    tambo_steps = [("link", "\\r"), ("scroll", down)]
    programs.append(("tambo", tambo_steps, [tools["tambo"], "/M=" + db], dict(env, TAMBOINIT=cfg_default + "/")))
    programs.append(("tambo zoom off", tambo_steps, [tools["tambo"], "/M=" + db], dict(env, TAMBOINIT=cfg_nozoom + "/")))
    if shutil.which("less"):
        programs.append(("less", [("link", ":n"), ("scroll", down)], ["less", top_txt, intro_txt], env))
    if have_info and kind[0].isdigit():
        # info: Tab to the first link, Enter; then the cursor to the bottom
        # line, and one more line.
        info_steps = [("_tab", "\\t"), ("link", "\\r")] + [("_down", down)] * (ROWS - 3) + [("scroll", down)]
        programs.append(("info", info_steps, ["info", "-f", START_MANUAL, "-n", "Top"], env))
        if shutil.which("pinfo"):
            programs.append(("pinfo", [("link", "\\r")], ["pinfo", "-f", START_MANUAL], env))

    # The text of the database, for grep (and the size row below).
    text_path = os.path.join(work, "text.txt")
    run([tools["build"], "--text", db, "-o", text_path])
    find_cfg = os.path.join(work, "cfg-find")
    os.makedirs(find_cfg, exist_ok=True)
    find_env = dict(env, TAMBOINIT=find_cfg + "/")

    # First opens: an Info manual and a man page not imported yet (a cache
    # of their own each time) against info and man on the same one.
    first_opens = []
    open_pairs = []
    for manual in ("grep", "coreutils"):
        if have_info and os.path.exists("/usr/share/info/%s.info.gz" % manual):
            first_opens.append(("tambo " + manual, [tools["tambo"], "/usr/share/info/%s.info.gz" % manual], True))
            first_opens.append(("info " + manual, ["info", "-f", manual], False))
            open_pairs.append(("Info manual %s" % manual, "tambo " + manual, "info " + manual, 2.0))
    if shutil.which("man"):
        for page in ("ls", "bash"):
            first_opens.append(("tambo man " + page, [tools["tambo"], "--man", page], True))
            first_opens.append(("man " + page, ["man", page], False))
            open_pairs.append(("man page %s" % page, "tambo man " + page, "man " + page, 1.5))
    opens = {}
    terms = {}

    results = {name: {} for name, _, _, _ in programs}
    finds = {"first": [], "repeated": [], "grep": []}
    for r in range(a.rounds):
        print("Round %d of %d ..." % (r + 1, a.rounds), file=sys.stderr)
        for name, steps, cmd, penv in programs:
            got = drive(tools, steps, cmd, penv, run_dir)
            for step, v in got.items():
                results[name].setdefault(step, []).append(v)
        got = drive(tools, FIND_STEPS, [tools["tambo"], "/M=" + db], find_env, run_dir, FIND_MARKS)
        for key in ("first", "repeated"):
            v = got.get("find_" + key)
            if v and v[3] is not None:
                finds[key].append(v[3])
        finds["grep"].append(grep_ms(text_path))
        for key, cmd, fresh in first_opens:
            v = first_open(tools, cmd, env, run_dir, fresh)
            if v is not None:
                opens.setdefault(key, []).append(v)
        for term, v in term_bytes(tools, db, dict(env, TAMBOINIT=cfg_nozoom + "/"), run_dir).items():
            terms.setdefault(term, []).append(v)

    def med(name, step, i):
        vals = [v[i] for v in results.get(name, {}).get(step, [])]
        return statistics.median(vals) if vals else None

    def ratio_min(name, step):
        b, m = med(name, step, 1), med(name, step, 2)
        return b / m if b and m else None

    # The other rows: size, decompiling, decoding.
    db_size = os.path.getsize(db)
    decode = run([tools["decode"], db, "3"]).stdout.decode()
    m = re.search(r" mbps=([\d.]+)", decode)
    decode_mbps = float(m.group(1)) if m else 0.0
    m = re.search(r"load_mbps=([\d.]+)", decode)
    load_mbps = float(m.group(1)) if m else 0.0
    text = open(text_path, "rb").read()
    gz = gzip.compress(text, 9)
    xz = run(["xz", "-9", "-c", text_path]).stdout if shutil.which("xz") else b""
    t = time.perf_counter()
    gzip.decompress(gz)
    gunzip_s = time.perf_counter() - t
    decompile = []
    for _ in range(3):
        t = time.perf_counter()
        run([tools["build"], "--decompile", db, "-o", os.path.join(work, "decompiled.src")])
        decompile.append(time.perf_counter() - t)
    decompile_s = statistics.median(decompile)
    compiles = [compile_s]
    for _ in range(2):
        t = time.perf_counter()
        run([tools["build"], src, "-o", os.path.join(work, "again.tmb")])
        compiles.append(time.perf_counter() - t)
    compile_s = statistics.median(compiles)

    def ms(x):
        return "—" if x is None else ("%.2f ms" % x if x < 100 else "%.0f ms" % x)

    def num(x):
        return "—" if x is None else "{:,}".format(int(x))

    def rx(x):
        return "—" if x is None else "%.2f ×" % x

    def div(x, y):
        # A figure a program did not give (its step failed) has no ratio.
        return None if x is None or not y else x / y

    less_launch, less_ff = med("less", "launch", 0), med("less", "launch", 1)
    less_link = med("less", "link", 0)
    print()
    print("Peer benchmark: %s, one database of %s bytes (%s of text), %d rounds, medians; %d x %d."
          % (kind, "{:,}".format(db_size), "{:,}".format(len(text)), a.rounds, COLS, ROWS))
    print()
    names = [n for n, _, _, _ in programs]
    print("| figure | " + " | ".join(names) + " | goal | tambo zoom off / goal |")
    print("|---" * (len(names) + 3) + "|")

    def row(label, cells, goal, verdict):
        print("| %s | %s | %s | %s |" % (label, " | ".join(cells), goal, verdict))

    row("launch to first complete frame", [ms(med(n, "launch", 0)) for n in names], "≤ 1.0 × less",
        rx(div(med("tambo zoom off", "launch", 0), less_launch)))
    row("first-frame bytes", [num(med(n, "launch", 1)) for n in names], "≤ 1.2 × less's",
        rx(div(med("tambo zoom off", "launch", 1), less_ff)))
    row("first-frame bytes / minimum", [rx(ratio_min(n, "launch")) for n in names], "", "")
    row("following a link: time", [ms(med(n, "link", 0)) for n in names], "zoom off ≤ 1.0 × less's",
        rx(div(med("tambo zoom off", "link", 0), less_link)))
    row("following a link: bytes", [num(med(n, "link", 1)) for n in names], "", "")
    row("following a link: bytes / minimum", [rx(ratio_min(n, "link")) for n in names], "zoom off ≤ 1.2 ×",
        rx(ratio_min("tambo zoom off", "link")))
    row("one-line scroll: bytes", [num(med(n, "scroll", 1)) for n in names], "", "")
    row("one-line scroll: bytes / minimum", [rx(ratio_min(n, "scroll")) for n in names], "≤ 1.2 ×",
        rx(ratio_min("tambo zoom off", "scroll")))
    print()
    print("| figure | tambo | peer | ratio | goal |")
    print("|---|---|---|---|---|")
    grep_med = statistics.median(finds["grep"]) if finds["grep"] else None
    for key, goal in (("first", 3.0), ("repeated", 1.5)):
        t = statistics.median(finds[key]) if finds[key] else None
        print("| Find Text, a word on no page, %s search (to the frame that says so) | %s | grep -c -i -F %s | %s | ≤ %.1f × |"
              % (key, ms(t), ms(grep_med), rx(div(t, grep_med)), goal))
    for label, mine, peer, goal in open_pairs:
        t, p = (statistics.median(opens[k]) if opens.get(k) else None for k in (mine, peer))
        print("| first open of the %s, not imported | %s | %s %s | %s | ≤ %.1f × |"
              % (label, ms(t), peer.split(" ")[0], ms(p), rx(div(t, p)), goal))
    print("| decompiling that database | %.2f s | compiling it %.2f s | %s | ≤ 1.0 × compile |"
          % (decompile_s, compile_s, rx(decompile_s / compile_s)))
    print("| database size | %s bytes | gzip -9 of the text %s, xz -9 %s | %s | ≤ 1.5 × gzip -9 |"
          % (num(db_size), num(len(gz)), num(len(xz)) if xz else "—", rx(db_size / len(gz))))
    gunzip_mbps = len(text) / gunzip_s / 1e6
    print("| page decode (every page loaded) | %.0f MB/s | gunzip of the text %.0f MB/s | %s | ≥ 300 MB/s |"
          % (load_mbps, gunzip_mbps, rx(div(load_mbps, gunzip_mbps))))
    print("| every page loaded and every line expanded | %.0f MB/s | | %s | |"
          % (decode_mbps, rx(div(decode_mbps, gunzip_mbps))))
    # Bytes on every TERM, against the fewest for the same change.
    print()
    print("| TERM (tambo zoom off) | first frame bytes | minimum | ratio (goal ≤ 1.05 ×) | one-line scroll bytes | minimum | ratio (goal ≤ 1.2 ×) |")
    print("|---|---|---|---|---|---|---|")
    for term in TERMS:
        vals = terms.get(term)
        if not vals:
            print("| %s | — | — | — | — | — | — |" % term)
            continue
        ff, ffm, sc, scm = (statistics.median([v[i] for v in vals]) for i in range(4))
        print("| %s | %s | %s | %s | %s | %s | %s |" % (term, num(ff), num(ffm), rx(div(ff, ffm)), num(sc), num(scm),
                                                     rx(div(sc, scm))))

    # A picture page's bytes against chafa's own and img2sixel's for the
    # same image and size.
    print()
    png = os.path.join(work, "picture.png")
    pic = run([tools["picture"], png, str(ROWS), str(COLS)]).stdout.decode()
    mine = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", pic)}
    print("| picture page (a 16-colour drawing, 80 x 25) | tambo bytes | peer bytes | ratio | goal |")
    print("|---|---|---|---|---|")
    for kind, colours in (("symbols_direct", "full"), ("symbols_256", "256"), ("symbols_16", "16")):
        peer = None
        if shutil.which("chafa"):
            peer = len(run(["chafa", "--format", "symbols", "--size", "%dx%d" % (COLS, ROWS), "--colors", colours,
                            "--symbols", "block+space+solid", "--dither", "none", png]).stdout)
        print("| %s | %s | chafa --colors %s: %s | %s | ≤ 1.2 × |" % (kind.replace("_", ", "), num(mine.get(kind)),
                                                                  colours, num(peer), rx(div(mine.get(kind), peer))))
    peer = len(run(["img2sixel", png]).stdout) if shutil.which("img2sixel") else None
    print("| sixel, 640 x 480 | %s | img2sixel: %s | %s | ≤ 1.2 × |" % (num(mine.get("sixel")), num(peer),
                                                                      rx(div(mine.get("sixel"), peer))))

    # Importing: the same manual repeated (time linear in the text), and the
    # peak memory of every Info manual's import.
    print()
    bash_info = "/usr/share/info/bash.info.gz"
    if os.path.exists(bash_info):
        text = gzip.open(bash_info).read()
        print("| import of bash.info repeated | tambo-build --from-info | its ratio to × 1 | gzip -9 of the same | goal |")
        print("|---|---|---|---|---|")
        base = None
        for k in (1, 4, 16):
            path = os.path.join(work, "bash-x%d.info" % k)
            with open(path, "wb") as f:
                f.write(text * k)
            runs = [timed_child([tools["build"], "--from-info", path, "-o", os.path.join(work, "bash-x.tmb")])
                    for _ in range(3)]
            t = statistics.median(r[0] for r in runs)
            gz = statistics.median(timed_child(["gzip", "-9", "-k", "-f", path])[0] for _ in range(3))
            base = base or t
            peaks_k = [r[1] for r in runs if r[1] is not None]
            print("| × %d (%s bytes) | %.2f s, peak %s kB | %s | %.2f s | %s |"
                  % (k, num(len(text) * k), t, num(max(peaks_k)) if peaks_k else "—", rx(t / base), gz,
                     "× 16 ≤ 18 ×" if k == 16 else ""))
    peaks = []
    for f in manuals():
        t, peak, rc = timed_child([tools["build"], "--from-info", f, "-o", os.path.join(work, "peak.tmb")])
        if rc == 0 and peak is not None:
            peaks.append((peak, os.path.basename(f)))
    if peaks:
        top = max(peaks)
        print("| peak memory of an Info manual's import, the largest of %d | %s kB (%s) | | | ≤ 64 MB |"
              % (len(peaks), num(top[0]), top[1]))

    print()
    print("Keys: tambo Enter follows the first link, Down scrolls; less :n shows the linked page's")
    print("text (its next file), Down scrolls; info Tab and Enter follow the first link, Down to the")
    print("last line and one more scrolls; pinfo Enter. Times: from the keys (or the start) to the")
    print("last byte before %d ms of quiet." % QUIET_MS)
    print("Minimum: changed cells and the cursor moves between them, erase allowed, one band of")
    print("full rows scrolled allowed (peer_drive's estimate from the screens before and after).")


if __name__ == "__main__":
    main()
