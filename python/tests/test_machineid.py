# SPDX-License-Identifier: MIT
"""The module machineid: its identifiers, its app IDs and its failures, beside the C library and
python3-systemd's systemd.id128 on the identifier files of tests/identifier_cases.h, each case in a
tree of its own (TELEMETRY_IN_TREE names the runner), as root and as an ordinary user."""
import ctypes
import ctypes.util
import errno
import json
import os
import pathlib
import pickle
import inspect
import pydoc
import re
import shutil
import signal
import site
import subprocess
import sys
import textwrap
import threading
import uuid

import pytest

import machineid

HERE = pathlib.Path(__file__).resolve().parent
CASES = pathlib.Path(os.environ.get("MACHINEID_CASES", HERE.parent.parent / "tests" / "identifier_cases.h"))
NOBODY = 65534
BOOT_ID_PATH = "/proc/sys/kernel/random/boot_id"


def advice(debian, pip):
    """How this interpreter gets a module that it lacks: Debian's package for the system's own, pip
    for a virtual environment or an interpreter of one's own."""
    return f"apt-get install {debian}" if sys.prefix == "/usr" else f"{sys.executable} -m pip install {pip}"


# The tables of tests/identifier_cases.h, read from the header itself.
def c_string(literal):
    """The bytes of a C string literal, quotes and all."""
    escapes = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"'}
    return re.sub(rb"\\(.)", lambda m: escapes[m.group(1).decode()], literal[1:-1].encode())


def header_tables():
    text = CASES.read_text()
    constants = {name: c_string(value) for name, value in
                 re.findall(r'inline constexpr std::string_view (k\w+) = ("(?:[^"\\]|\\.)*")', text)}
    field = r'\s*("(?:[^"\\]|\\.)*"(?:sv)?|k\w+|true|false|Judged::\w+)'

    def value(word):
        if word.startswith('"'):
            return c_string(word.removesuffix("sv"))
        return constants.get(word, word)

    def table(name):
        body = re.search(r"inline constexpr \w+ %s\[\] = \{(.*?)\n\};" % name, text, re.S).group(1)
        rows = re.findall(r"\{" + field + (r"(?:," + field + r")?") * 3 + r"\s*\}", body)
        return [[value(word) for word in row if word] for row in rows]

    return table("kMachineIdFiles"), table("kBootIdFiles"), table("kIdentifierTexts"), constants


MACHINE_FILES, BOOT_FILES, TEXTS, CONSTANTS = header_tables()
APP_ID = uuid.UUID(CONSTANTS["kAppId"].decode())
ERROR_OF = {"Judged::empty": errno.ENOMEDIUM, "Judged::uninitialized": errno.ENOPKG,
            "Judged::misspelled": errno.EINVAL, "Judged::invalid": errno.EUCLEAN}


def library():
    """The C library that the module loaded, through ctypes."""
    return ctypes.CDLL(os.environ.get("MACHINEID_LIBRARY") or "libmachineid.so.1")


def test_reads_every_row_of_the_tables_of_the_header():
    def rows(name):
        """The lines of the table that begin a row."""
        body = re.search(r"\[\] = \{\n(.*?)\n\};", CASES.read_text().split(name, 1)[1], re.S).group(1)
        return sum(line.startswith("    {") for line in body.splitlines())
    assert [len(MACHINE_FILES), len(BOOT_FILES), len(TEXTS)] == [
        rows("kMachineIdFiles"), rows("kBootIdFiles"), rows("kIdentifierTexts")]
    assert [b"0123456789abcdef\0edcba9876543210\n", "Judged::invalid"] in MACHINE_FILES


def test_versions_are_the_library_loaded_and_the_one_built_against():
    assert re.fullmatch(r"\d+\.\d+\.\d+", machineid.__version__)
    version = library().machineid_version
    version.restype = ctypes.c_char_p
    assert machineid.library_version == version().decode()


def test_a_random_identifier_is_a_whole_uuid():
    ids = {machineid.random_id() for _ in range(100)}
    assert len(ids) == 100
    for made in ids:
        assert type(made) is uuid.UUID and made.version == 4 and made.variant == uuid.RFC_4122
        same = uuid.UUID(bytes=made.bytes)
        assert made == same and hash(made) == hash(same) and str(made) == str(same) and repr(made) == repr(same)
        assert made.is_safe == uuid.SafeUUID.unknown and pickle.loads(pickle.dumps(made)) == made
        with pytest.raises(TypeError):
            made.int = 0


def lying_uuid(value):
    """A UUID of a subclass whose int is `value`."""
    return object.__new__(type("LyingUUID", (uuid.UUID,), {"__slots__": (), "int": property(lambda self: value)}))


@pytest.mark.parametrize("call", [machineid.app_specific, machineid.boot_app_specific])
@pytest.mark.parametrize("given, error, says", [
    (None, TypeError, "an app ID is a uuid.UUID, 16 bytes or a str, not NoneType"),
    (APP_ID.int, TypeError, "not int"),
    ([1] * 16, TypeError, "not list"),
    (b"\x8e" * 15, ValueError, "an app ID of bytes has 16 of them, not 15"),
    (bytearray(17), ValueError, "not 17"),
    (memoryview(b"\x8e" * 32)[::2], ValueError, "16 contiguous bytes"),
    ("\udcff" * 32, ValueError, "surrogates not allowed"),
    (APP_ID.hex + "\0", ValueError, "neither 32 hexadecimal digits nor a UUID"),
    (lying_uuid("x"), TypeError, "str"),
    (lying_uuid(1 << 128), ValueError, "an int of 128 bits"),
    (lying_uuid(-1), ValueError, "an int of 128 bits"),
] + [(text.decode(errors="surrogateescape"), ValueError, "neither 32 hexadecimal digits nor a UUID")
     for text, id, _ in TEXTS if not id])
def test_refuses_what_is_no_app_id_before_it_reads_a_file(call, given, error, says):
    with pytest.raises(error, match=re.escape(says)):
        call(given)


def test_calls_from_several_threads_agree():
    def ask(results):
        for _ in range(200):
            results.append(answer_of(lambda: machineid.app_specific(APP_ID)))
    results = []
    threads = [threading.Thread(target=ask, args=(results,)) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(results) == 800 and len(set(map(str, results))) == 1


def test_every_call_has_the_signature_that_inspect_and_help_read():
    calls = [name for name in machineid.__all__ if callable(getattr(machineid, name))]
    assert sorted(calls) == ["app_specific", "boot_app_specific", "boot_id", "get", "machine_id", "random_id"]
    for name in calls:
        call = getattr(machineid, name)
        parameters = ["app_id"] if "app_specific" in name else []
        assert list(inspect.signature(call).parameters) == parameters, name
        assert all(p.kind is p.POSITIONAL_ONLY for p in inspect.signature(call).parameters.values())
        page = pydoc.render_doc(call, renderer=pydoc.plaintext)
        assert page.count(f"{name}({'app_id, /' if parameters else ''})") == 1 and "\n    --" not in page, page


def test_names_and_types_are_the_stubs_as_mypy_reads_them(tmp_path):
    """The stubs against the module (mypy's stubtest), and a program that uses every name, under
    mypy --strict: __version__ and library_version are the module's to export. mypy's cache goes to
    a folder of the test's, not into the source tree."""
    pytest.importorskip("mypy", reason=f"needs mypy ({advice('python3-mypy', 'mypy')})")
    package = str(pathlib.Path(machineid.__file__).parent.parent)
    environment = dict(os.environ, MYPY_CACHE_DIR=str(tmp_path / "cache"))
    # A module installed where the interpreter looks is found there (its py.typed says it has types),
    # and mypy refuses a site folder in MYPYPATH; one in a build tree is found through the paths.
    if package not in [*site.getsitepackages(), site.getusersitepackages()]:
        environment.update(PYTHONPATH=package, MYPYPATH=package)
    for command in ([sys.executable, "-m", "mypy.stubtest", "machineid"],
                    [sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(HERE / "consumer.py")]):
        run = subprocess.run(command, capture_output=True, text=True, env=environment, cwd=tmp_path)
        assert run.returncode == 0, run.stdout + run.stderr


def test_a_failure_that_concerns_no_file_is_named_without_one():
    with pytest.raises(ValueError):
        machineid.app_specific("8e5c8f2a")
    assert str(OSError(errno.ENOSYS, "x")) == "[Errno 38] x"


def test_loads_and_answers_in_an_isolated_subinterpreter():
    """Its state is the module's own: an interpreter with a GIL of its own loads it (3.12 and later)."""
    script = "import machineid; machineid.random_id()"
    try:
        from concurrent import interpreters  # 3.14
    except ImportError:
        interpreters = None
    if interpreters is not None:
        interpreters.create().exec(script)
        return
    try:
        import _interpreters as low  # 3.13
    except ImportError:
        try:
            import _xxsubinterpreters as low  # 3.12
        except ImportError:
            pytest.skip(f"Python {sys.version_info[0]}.{sys.version_info[1]} has no isolated subinterpreters (3.12 and later)")
    if sys.version_info < (3, 12):
        pytest.skip("Python 3.11's subinterpreters share the main interpreter's GIL")
    interpreter = low.create() if sys.version_info >= (3, 13) else low.create(isolated=True)
    try:
        failure = low.run_string(interpreter, script)
        assert failure is None, failure
    finally:
        low.destroy(interpreter)


@pytest.mark.skipif(not hasattr(sys, "gettotalrefcount"),
                    reason="needs Python's debug interpreter, which counts references (apt-get install python3-dbg)")
def test_no_call_keeps_or_drops_a_reference():
    """Each call, its success and its failures, a thousand times over: the interpreter holds as many
    references after as before (a reference kept grows the count by a thousand, one released twice
    shrinks it so, or ends the process)."""
    def answer(call):
        try:
            call()
        except (OSError, TypeError, ValueError):
            pass
    forms = [APP_ID, APP_ID.bytes, APP_ID.hex, str(APP_ID), bytearray(APP_ID.bytes), memoryview(APP_ID.bytes),
             None, b"x", "x", memoryview(b"\x8e" * 32)[::2], lying_uuid(-1), lying_uuid("x")]
    calls = [machineid.machine_id, machineid.boot_id, machineid.random_id, machineid.get]
    calls += [lambda form=form, call=call: call(form) for form in forms
              for call in (machineid.app_specific, machineid.boot_app_specific)]
    for call in calls:
        for _ in range(10):
            answer(call)
        before = sys.gettotalrefcount()
        for _ in range(1000):
            answer(call)
        grown = sys.gettotalrefcount() - before
        assert abs(grown) < 100, (call, grown)


@pytest.mark.skipif(not hasattr(sys, "gettotalrefcount"),
                    reason="needs Python's debug interpreter, which counts references (apt-get install python3-dbg)")
def test_no_failure_keeps_or_drops_a_reference(tree):
    """The same of each call's OSError, in a tree where neither file of the machine's identifier is:
    the exception that a failure raises is the interpreter's to release."""
    path = runner()
    put(tree, "var/lib/dbus/machine-id", None)
    put(tree, "etc/machine-id", None)
    (tree / "count.py").write_text(textwrap.dedent(f"""
        import sys, uuid
        import machineid
        app_id = uuid.UUID("{APP_ID}")
        for call in (machineid.machine_id, lambda: machineid.app_specific(app_id), machineid.get):
            for round in range(2):
                before = sys.gettotalrefcount()
                for _ in range(1000):
                    try:
                        call()
                    except FileNotFoundError:
                        pass
            print(abs(sys.gettotalrefcount() - before) < 100)
    """))
    assert in_tree(path, tree, "/count.py").split() == ["True"] * 3


def answer_of(call):
    try:
        return call().hex
    except OSError as error:
        return error.errno


# In trees of their own.
def runner():
    path = os.environ.get("TELEMETRY_IN_TREE")
    if not path:
        pytest.skip("no runner of programs in a tree of their own (TELEMETRY_IN_TREE) was built")
    refused = subprocess.run([path, "--refused"], capture_output=True, text=True, check=True).stdout.strip()
    if refused:
        pytest.skip(refused)
    if not sys.executable.startswith("/usr/"):
        pytest.skip(f"the interpreter {sys.executable} is not the system's, which a tree borrows")
    return path


@pytest.fixture
def tree(tmp_path):
    """A tree with the folders of the identifier files, open to every user; the module and the
    library under test are copied in where they are not the system's."""
    root = tmp_path / "tree"
    for folder in ("etc", "var/lib/dbus", "python/lib"):
        (root / folder).mkdir(parents=True)
    os.chmod(tmp_path, 0o755)
    os.chmod(root, 0o755)
    package = pathlib.Path(machineid.__file__).parent
    if not str(package).startswith("/usr/"):
        shutil.copytree(package, root / "python" / "machineid", ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(HERE / "probe.py", root / "probe.py")
    built = os.environ.get("MACHINEID_LIBRARY")
    if built:
        shutil.copy(built, root / "python" / "lib" / "libmachineid.so.1")
    for path in root.rglob("*"):
        os.chmod(path, 0o755 if path.is_dir() else 0o644)
    return root


def put(root, where, contents):
    """`contents` at `where` in the tree: bytes, None for nothing, "folder", or ("unreadable", bytes)."""
    path = root / where
    if path.is_dir() and not path.is_symlink():
        path.rmdir()
    elif path.exists() or path.is_symlink():
        path.unlink()
    if contents == "folder":
        path.mkdir()
    elif isinstance(contents, tuple):
        path.write_bytes(contents[1])
        path.chmod(0)
    elif contents is not None:
        path.write_bytes(contents)
        path.chmod(0o644)


def users():
    return [None, NOBODY] if os.geteuid() == 0 else [None]


def in_tree(path, root, script, *arguments, user=None, binds=()):
    """Runs the Python file `script`, a path in the tree, in the tree with the module under test."""
    return run_in_tree(path, root, [sys.executable, script, *arguments], user, binds)


def run_in_tree(path, root, program, user=None, binds=()):
    """Runs the command `program` in the tree; its output."""
    command = [path, "--system"]
    if user is not None:
        command += ["--as", str(user)]
    for host, place in binds:
        command += ["--bind", str(host), place]
    command += [str(root), *program]
    # An environment of the test's own: a library that the caller preloads, or a variable of theirs,
    # must not change what the peer answers.
    environment = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "PYTHONPATH": "/python", "LD_LIBRARY_PATH": "/python/lib",
                   "PYTHONDONTWRITEBYTECODE": "1"}
    run = subprocess.run(command, capture_output=True, text=True, env=environment)
    assert run.returncode == 0, run.stderr
    return run.stdout


def boot_binds(root, boot):
    """The boot identifier file that holds `boot`, bound over the kernel's, if `boot` is given."""
    if boot is None:
        return []
    (root.parent / "boot_id").write_bytes(boot)
    os.chmod(root.parent / "boot_id", 0o644)
    return [(root.parent / "boot_id", BOOT_ID_PATH.lstrip("/"))]


def probe(path, root, user, boot=None):
    library_name = "/python/lib/libmachineid.so.1" if os.environ.get("MACHINEID_LIBRARY") else "libmachineid.so.1"
    return json.loads(in_tree(path, root, "/probe.py", str(APP_ID), library_name, user=user,
                              binds=boot_binds(root, boot)))


def judged(answer):
    return answer.get("value", answer.get("errno"))


def check_the_module_against_the_c_library(got, whose):
    """The module gives what the C library gives; a failure is the OSError of its number, with the
    file it concerns and the library's text, both as the C library's call of 1.7 gives them, and
    str() names the file once, in OSError's own form."""
    for call in ("machine", "app", "get") if whose == "machine" else ("boot", "boot_app"):
        ours, c, called = got["module"][call], got["c"][call], got["c"]["call_" + call]
        assert judged(ours) == judged(c) == judged(called), call
        if "errno" in ours:
            assert ours["type"] == type(OSError(ours["errno"], "")).__name__
            assert ours["filename"] == called["filename"] == ("/etc/machine-id" if whose == "machine" else BOOT_ID_PATH)
            assert ours["text"] == called["text"] and ours["filename"] not in ours["text"], call
            assert ours["str"] == f"[Errno {ours['errno']}] {ours['text']}: '{ours['filename']}'"


def expected_of(case):
    contents, verdict = case[0], case[1]
    if verdict == "Judged::identifier":
        return case[2].decode(), case[3].decode()
    return ERROR_OF[verdict], ERROR_OF[verdict]


def check_against_the_peer(got, calls, documented):
    """The peer's answer where python3-systemd is installed; a libsystemd older than 257 says EINVAL
    where 257 and the library say EUCLEAN."""
    if got["peer"] is None:
        return
    for call in calls:
        ours, theirs = judged(got["module"][call]), judged(got["peer"][call])
        if (ours, theirs) in documented:
            continue
        assert ours == theirs, call


@pytest.mark.parametrize("user", users(), ids=lambda user: "root" if user is None else f"user {user}")
def test_each_machine_id_file_as_the_c_library_and_the_peer_judge_it(tree, user):
    path = runner()
    cases = [(c[0], expected_of(c)) for c in MACHINE_FILES]
    # Root reads a file that no one may read.
    readable_by_all = user is None and os.geteuid() == 0
    id_and_app = (CONSTANTS["kId"].decode(), CONSTANTS["kAppOfId"].decode())
    cases += [(None, (errno.ENOENT,) * 2), ("folder", (errno.EISDIR,) * 2),
              (("unreadable", CONSTANTS["kIdFile"]), id_and_app if readable_by_all else (errno.EACCES,) * 2)]
    put(tree, "var/lib/dbus/machine-id", None)
    for given, expected in cases:
        put(tree, "etc/machine-id", given)
        got = probe(path, tree, user)
        assert (judged(got["module"]["machine"]), judged(got["module"]["app"])) == expected, given
        check_the_module_against_the_c_library(got, "machine")
        check_against_the_peer(got, ("machine", "app"), {(errno.EUCLEAN, errno.EINVAL)})


@pytest.mark.parametrize("user", users(), ids=lambda user: "root" if user is None else f"user {user}")
def test_the_d_bus_copy_where_there_is_no_etc_machine_id(tree, user):
    """The library's one extension of systemd's rule, which the peer does not have."""
    path = runner()
    put(tree, "etc/machine-id", None)
    for dbus, id in [(CONSTANTS["kIdFile"], CONSTANTS["kId"].decode()), (b"uninitialized\n", errno.ENOENT),
                     (None, errno.ENOENT)]:
        put(tree, "var/lib/dbus/machine-id", dbus)
        got = probe(path, tree, user)
        assert judged(got["module"]["machine"]) == id
        check_the_module_against_the_c_library(got, "machine")
        check_against_the_peer(got, ("machine",), {(id, errno.ENOENT)})
        assert judged(got["module"]["get"]) == (dbus.strip().hex() if dbus else errno.ENOENT)


@pytest.mark.parametrize("user", users(), ids=lambda user: "root" if user is None else f"user {user}")
def test_each_boot_id_file_as_the_c_library_and_the_peer_judge_it(tree, user):
    path = runner()
    for case in BOOT_FILES:
        id, app = expected_of(case)
        got = probe(path, tree, user, boot=case[0])
        assert (judged(got["module"]["boot"]), judged(got["module"]["boot_app"])) == (id, app), case[0]
        check_the_module_against_the_c_library(got, "boot")
        # Before 257, libsystemd gave a boot identifier of zeros.
        check_against_the_peer(got, ("boot",), {(errno.EUCLEAN, errno.EINVAL), (errno.ENOMEDIUM, "0" * 32)})


def test_an_app_id_in_every_form_gives_the_same_identifier(tree):
    """The table's app ID as a UUID, as bytes of each kind, and as every text of the table that is it."""
    path = runner()
    put(tree, "etc/machine-id", CONSTANTS["kIdFile"])
    texts = [text.decode() for text, id, _ in TEXTS if id == CONSTANTS["kAppId"]]
    (tree / "forms.py").write_text(
        "import machineid, uuid\n"
        f"app_id = uuid.UUID({str(APP_ID)!r})\n"
        f"forms = [app_id, app_id.bytes, bytearray(app_id.bytes), memoryview(app_id.bytes)] + {texts!r}\n"
        "print(sorted({str(machineid.app_specific(form)) for form in forms}))\n")
    assert in_tree(path, tree, "/forms.py").strip() == str([str(uuid.UUID(CONSTANTS["kAppOfId"].decode()))])


def test_the_readme_program_prints_the_app_specific_identifier(tree):
    path = runner()
    readme = (HERE.parent.parent / "README.md").read_text()
    (tree / "readme.py").write_text(re.search(r"```python\n(.*?)```", readme, re.S).group(1))
    put(tree, "etc/machine-id", CONSTANTS["kIdFile"])
    assert in_tree(path, tree, "/readme.py").split()[0] == CONSTANTS["kAppOfId"].decode()


@pytest.mark.parametrize("user", users(), ids=lambda user: "root" if user is None else f"user {user}")
def test_the_library_on_musl_judges_every_file_as_this_build_does(tree, user):
    """A C program linked statically against the library built on musl (MACHINEID_MUSL_PROBE, which
    tests/musl.sh builds), beside this build's C library, on every file of the tables."""
    path = runner()
    program = os.environ.get("MACHINEID_MUSL_PROBE")
    if not program:
        pytest.skip("no program on musl is given (MACHINEID_MUSL_PROBE): tests/musl.sh builds one")
    shutil.copy(program, tree / "musl_probe")
    os.chmod(tree / "musl_probe", 0o755)

    def compare(calls, what, boot=None):
        c = probe(path, tree, user, boot=boot)["c"]
        on_musl = json.loads(run_in_tree(path, tree, ["/musl_probe", APP_ID.hex], user, boot_binds(tree, boot)))
        for call in calls:
            assert (judged(on_musl[call]), on_musl[call].get("text")) == (judged(c[call]), c[call].get("text")), \
                (call, what)

    put(tree, "var/lib/dbus/machine-id", None)
    for given in [c[0] for c in MACHINE_FILES] + [None, "folder", ("unreadable", CONSTANTS["kIdFile"])]:
        put(tree, "etc/machine-id", given)
        compare(("machine", "app", "app_text", "get"), given)
    for case in BOOT_FILES:
        compare(("boot", "boot_app"), case[0], boot=case[0])


def test_ctrl_c_ends_a_call_that_waits_or_reads_long(tree):
    """SIGINT ends a call whose open of a FIFO waits for a writer that never comes, and one that
    reads 1 GiB from a FIFO that a writer fills slowly, with KeyboardInterrupt, as Python's own I/O
    is ended; the file is closed and the read's room given back. Without it, the first call would
    wait for ever, and the second read the whole GiB."""
    path = runner()
    put(tree, "etc/machine-id", CONSTANTS["kIdFile"])
    os.mkfifo(tree / "var/lib/dbus/machine-id")
    os.chmod(tree / "var/lib/dbus/machine-id", 0o666)
    (tree / "interrupted.py").write_text(textwrap.dedent("""
        import os, signal, sys, threading, time
        import machineid

        # The memory that the process may use: its mappings but those that may not be touched (the
        # rest of a thread's arena of the C library, reserved as it is made), and but the threads'
        # stacks (each just above a guard page), which come and go as the threads' ends are scheduled.
        def room():
            total, guard_end = 0, None
            with open("/proc/self/maps") as maps:
                for line in maps:
                    span, permissions = line.split()[:2]
                    start, end = (int(bound, 16) for bound in span.split("-"))
                    if not permissions.startswith("---") and not (start == guard_end and permissions.startswith("rw")):
                        total += end - start
                    guard_end = end if permissions.startswith("---") and end - start <= 1 << 16 else None
            return total

        def interrupt_soon():
            main = threading.main_thread().ident
            timer = threading.Timer(0.2, lambda: (said.append(time.monotonic()), signal.pthread_kill(main, signal.SIGINT)))
            timer.start()
            return timer

        sent = [0]
        def write_slowly():
            try:
                with open("/var/lib/dbus/machine-id", "wb", buffering=0) as fifo:
                    chunk = b"x" * 65536
                    while sent[0] < 1 << 30:
                        sent[0] += fifo.write(chunk)
                        time.sleep(0.0005)
            except BrokenPipeError:
                pass

        # Each case twice, and what the second kept counted: the first leaves the threads' own memory
        # (their stacks, the C library's arenas), which later threads take again.
        results = []
        for case in ("waits", "waits", "reads long", "reads long"):
            descriptors, before = len(os.listdir("/proc/self/fd")), room()
            said = []
            sent[0] = 0
            writer = threading.Thread(target=write_slowly) if case == "reads long" else None
            if writer:
                writer.start()
            interrupter = interrupt_soon()
            # A call that SIGINT does not end is told of, rather than waited for.
            watchdog = threading.Timer(10, lambda: (print(f"{case}: still waiting 10 s after SIGINT", flush=True), os._exit(0)))
            watchdog.start()
            try:
                machineid.get()
                results.append(f"{case}: no interruption")
            except KeyboardInterrupt:
                late = time.monotonic() - said[0]
                if writer:
                    writer.join()
                # The helpers' threads end before the count, so that their stacks are the C library's
                # to give the next case's threads again, not new ones mapped beside them.
                watchdog.cancel()
                watchdog.join()
                interrupter.join()
                results.append(f"{case}: KeyboardInterrupt")
                results.append(f"{case}: {len(os.listdir('/proc/self/fd')) - descriptors} descriptors, "
                               f"{(room() - before) >> 20} MiB kept, {'the whole GiB read' if sent[0] >= 1 << 30 else 'ended'}")
                print(f"{case}: ended {late * 1000:.0f} ms after SIGINT", file=sys.stderr)
            watchdog.cancel()
        print("\\n".join(results[2:4] + results[6:8]))
    """))
    got = in_tree(path, tree, "/interrupted.py").splitlines()
    assert got == ["waits: KeyboardInterrupt", "waits: 0 descriptors, 0 MiB kept, ended",
                   "reads long: KeyboardInterrupt", "reads long: 0 descriptors, 0 MiB kept, ended"]
