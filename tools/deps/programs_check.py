#!/usr/bin/env python3
"""Every program the build, the tests and the scripts call comes with the packages of
scripts/deps.sh.

Reads the shell scripts of the clone (scripts/, packaging/, cmake/, the tests' own *.sh and the
shell code written inside them), its CMake files (find_program, the commands of add_test,
add_custom_command and execute_process) and the command lines the C++ tests hand to system(),
popen() and exec*(), and takes every word in a command's place. Each such program must be one
that a package of deps.sh's list, one of their dependencies or an essential package of Debian
puts on the PATH (or at the absolute path written). The run fails naming each program that no
installed package provides, or whose package none of those brings: on a fresh Debian 12 system
such a program would be missing and its test would fail there, or worse, skip.

    programs_check.py <source folder>          the check (exit status 1 on a finding)
    programs_check.py <source folder> --list   the programs found, where, and their packages
"""

import os
import re
import subprocess
import sys

# Words in a command's place that are no programs: the shell's own.
SHELL_WORDS = set("""
! [[ ]] [ { } ( ) : . alias bg break builtin caller case cd command compgen complete continue
declare dirs disown do done echo elif else enable esac eval exec exit export false fc fg fi for
function getopts hash help history if in jobs kill let local logout mapfile popd printf pushd pwd
read readarray readonly return select set shift shopt source suspend test then time times trap
true type typeset ulimit umask unalias unset until wait while
""".split())

# Programs that run the words after them (their options skipped): the program is the next word.
# The number is how many arguments of their own follow their options (timeout's duration,
# chroot's folder, taskset's mask).
WRAPPERS = {
    "env": 0, "nice": 0, "nohup": 0, "exec": 0, "sudo": 0, "setpriv": 0, "unshare": 0,
    "timeout": 1, "chroot": 1, "taskset": 1, "xargs": 0, "ionice": 0, "stdbuf": 0, "runuser": 0,
    "time": 0, "command": 0, "builtin": 0,
}
# Options of those wrappers that take a value as the next word.
WRAPPER_VALUE_OPTIONS = {
    "env": {"-u", "--unset", "-C", "--chdir", "-S"},
    "nice": {"-n", "--adjustment"},
    "timeout": {"-s", "--signal", "-k", "--kill-after"},
    "setpriv": set(),
    "unshare": set(),
    "sudo": {"-u", "-g", "-C", "-D", "-h", "-p", "-U"},
    "xargs": {"-a", "-d", "-E", "-I", "-L", "-n", "-P", "-s"},
    "ionice": {"-c", "-n", "-p"},
    "runuser": {"-u", "-g", "-G"},
    "chroot": {"--userspec", "--groups"},
}
# Interpreters whose "-c" argument is shell code of its own.
SHELLS = {"sh", "bash", "dash"}

# The older names of MariaDB's programs, which the program looks for only when the current ones
# are missing.
FALLBACK_NAMES = {"mysqld", "mysql_install_db"}

ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
REDIRECTION = re.compile(r"^[0-9]*(>>|>&|<&|&>>|&>|>\||<<<|<<-|<<|<>|>|<)")
PROGRAM_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.+-]*$")


class Found:
    def __init__(self):
        self.where = {}  # program -> [file:line ...]

    def add(self, name, place):
        self.where.setdefault(name, [])
        if place not in self.where[name]:
            self.where[name].append(place)


# ---------------------------------------------------------------- shell

def shell_words(text):
    """Splits shell code into (word, line, kind) tokens, kind 'word' or 'op', keeping what a
    command substitution or a quoted string holds as shell code where it is one. Yields
    ('sub', code, line) for the inside of $( ) and backquotes."""
    out = []
    i, n, line = 0, len(text), 1
    word, word_line, quoted_only, started = "", 1, True, False
    single_texts = []

    def flush():
        nonlocal word, quoted_only, started
        if word != "" or started:
            out.append(("word", word, word_line, quoted_only, list(single_texts)))
        word = ""
        quoted_only = True
        started = False
        single_texts.clear()

    def matching(j, open_, close):
        depth = 0
        k = j
        quote = None
        while k < n:
            c = text[k]
            if quote:
                if c == "\\" and quote == '"':
                    k += 2
                    continue
                if c == quote:
                    quote = None
            elif c in "'\"":
                quote = c
            elif c == "\\":
                k += 2
                continue
            elif text.startswith(open_, k):
                depth += 1
                k += len(open_)
                continue
            elif c == close:
                depth -= 1
                if depth == 0:
                    return k
            k += 1
        return n

    while i < n:
        c = text[i]
        if c == "\n":
            flush()
            out.append(("op", "\n", line))
            line += 1
            i += 1
            continue
        if c in " \t":
            flush()
            i += 1
            continue
        if c == "#" and word == "" and quoted_only:
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "\\":
            if i + 1 < n and text[i + 1] == "\n":
                line += 1
                i += 2
                continue
            if word == "":
                word_line = line
            word += text[i + 1:i + 2]
            quoted_only = False
            i += 2
            continue
        if c == "'":
            j = text.find("'", i + 1)
            j = n if j < 0 else j
            if word == "":
                word_line = line
            s = text[i + 1:j]
            single_texts.append((s, line))
            started = True
            word += s
            line += s.count("\n")
            i = j + 1
            continue
        if c == '"':
            if word == "":
                word_line = line
            j = i + 1
            s = ""
            while j < n and text[j] != '"':
                if text[j] == "\\" and j + 1 < n:
                    s += text[j:j + 2]
                    j += 2
                    continue
                if text.startswith("$(", j) and not text.startswith("$((", j):
                    k = matching(j + 1, "(", ")")
                    out.append(("sub", text[j + 2:k], line + text[i:j].count("\n")))
                    s += "$(...)"
                    j = k + 1
                    continue
                if text[j] == "`":
                    k = text.find("`", j + 1)
                    k = n if k < 0 else k
                    out.append(("sub", text[j + 1:k], line + text[i:j].count("\n")))
                    s += "$(...)"
                    j = k + 1
                    continue
                s += text[j]
                j += 1
            word += s
            started = True
            single_texts.append((None, line))
            line += text[i:j].count("\n")
            i = j + 1
            continue
        if text.startswith("$((", i) or text.startswith("((", i) and word == "":
            k = matching(i + (1 if text[i] == "$" else 0), "(", ")")
            # (( )) and $(( )) are arithmetic: no programs in them.
            k2 = k + 1
            line += text[i:k2].count("\n")
            if text[i] == "$":
                word += "$((...))"
            i = k2 + (0 if text[i] == "$" else 0)
            continue
        # $( ), backquotes and <( ) >(: shell code of their own, a word of their value here.
        k = -1
        if text.startswith("$(", i) or text.startswith("<(", i) or text.startswith(">(", i):
            k, inner = matching(i + 1, "(", ")"), i + 2
        elif c == "`":
            k = text.find("`", i + 1)
            k, inner = (n if k < 0 else k), i + 1
        if k >= 0:
            out.append(("sub", text[inner:k], line))
            if word == "":
                word_line = line
            word += "$(...)"
            quoted_only = False
            line += text[i:k].count("\n")
            i = k + 1
            continue
        for op in ("&&", "||", ";;&", ";;", ";&", "|&", "|", "&", ";", "(", ")"):
            if text.startswith(op, i):
                # ">&" and "2>&1" are redirections, not the background operator.
                if op in ("&", "|&") and word and REDIRECTION.match(word):
                    word += op
                    i += len(op)
                    break
                flush()
                out.append(("op", op, line))
                i += len(op)
                break
        else:
            if c in "<>" and word and not REDIRECTION.match(word) and not word.isdigit():
                flush()
            if word == "":
                word_line = line
            word += c
            quoted_only = False
            i += 1
            continue
        continue
    flush()
    return out


def heredocs(text):
    """The here-documents of a script: (start, end, delimiter, the command line before) and
    the text with their bodies blanked (lines kept)."""
    lines = text.split("\n")
    bodies = []
    i = 0
    while i < len(lines):
        m = re.findall(r"<<-?\s*(['\"]?)([A-Za-z_][A-Za-z0-9_]*)\1", lines[i])
        if m and "<<<" not in lines[i]:
            head = lines[i]
            j = i + 1
            for _, delim in m:
                start = j
                while j < len(lines) and lines[j].strip() != delim:
                    j += 1
                bodies.append((start, j, delim, head, "\n".join(lines[start:j])))
                j += 1
            for k in range(i + 1, min(j, len(lines))):
                lines[k] = ""
            i = j
        else:
            i += 1
    return "\n".join(lines), bodies


# The build's own programs (its add_executable targets): a script may run them by name, as the
# installed package puts them on the PATH.
OWN_PROGRAMS = set()


def scan_shell(code, place, first_line, found, functions=None):
    code_blanked, bodies = heredocs(code)
    for start, end, delim, head, body in bodies:
        # A here-document is shell code when it is a script written out (its first line names
        # a shell) or is read by a shell; otherwise it is data (a Python program, a file's text).
        first = body.lstrip().split("\n", 1)[0]
        head_words = head.split()
        if re.match(r"^#!\s*/(usr/)?bin/(env\s+)?(ba|da)?sh\b", first) or (
                head_words and head_words[0] in SHELLS):
            scan_shell(body, place, first_line + start, found, functions)
    if functions is None:
        functions = set()
    functions |= set(re.findall(r"(?m)^\s*(?:function\s+)?([A-Za-z_][A-Za-z0-9_-]*)\s*\(\)\s*\{?", code_blanked))
    functions |= set(re.findall(r"(?m)^\s*function\s+([A-Za-z_][A-Za-z0-9_-]*)", code_blanked))
    tokens = shell_words(code_blanked)
    command_place = True
    in_case = 0
    case_pattern = False
    wrapper = None
    wrapper_args = 0
    skip_words = 0
    array_depth = 0
    for idx, tok in enumerate(tokens):
        kind = tok[0]
        # name=( ... ): an array's words, no commands.
        if array_depth:
            if kind == "op" and tok[1] == "(":
                array_depth += 1
            elif kind == "op" and tok[1] == ")":
                array_depth -= 1
            elif kind == "sub":
                scan_shell(tok[1], place, first_line + tok[2] - 1, found, functions)
            continue
        if (kind == "op" and tok[1] == "(" and idx > 0 and tokens[idx - 1][0] == "word"
                and tokens[idx - 1][1].endswith("=") and ASSIGNMENT.match(tokens[idx - 1][1])):
            array_depth = 1
            continue
        if kind == "sub":
            scan_shell(tok[1], place, first_line + tok[2] - 1, found, functions)
            continue
        if kind == "op":
            op = tok[1]
            if case_pattern and op == ")":
                case_pattern = False
                command_place = True
                continue
            if op in (";;", ";&", ";;&") and in_case:
                case_pattern = True
                command_place = False
                continue
            if op in ("\n", ";", "&&", "||", "|", "|&", "&", "(", ")"):
                if not case_pattern:
                    command_place = True
                wrapper = None
                continue
            continue
        _, word, line, quoted_only, single_texts = tok
        if case_pattern:
            if word == "esac":
                in_case -= 1
                case_pattern = False
                command_place = False
            continue
        if skip_words:
            skip_words -= 1
            continue
        if not command_place:
            if word == "in" and in_case and tokens[idx - 2][0] == "word" and tokens[idx - 2][1] == "case":
                case_pattern = True
            # "sh -c 'code'": the code is shell of its own.
            if wrapper in SHELLS and word == "-c":
                nxt = tokens[idx + 1] if idx + 1 < len(tokens) else None
                if nxt and nxt[0] == "word":
                    scan_shell(nxt[1], place, first_line + nxt[2] - 1, found, functions)
            continue
        if REDIRECTION.match(word):
            # "2>/dev/null": the target is its own word when the operator stands alone.
            if re.fullmatch(r"[0-9]*(>>|>|<|&>|&>>|<<<|>\|)", word):
                skip_words = 1
            continue
        if ASSIGNMENT.match(word) and not quoted_only:
            continue
        if ASSIGNMENT.match(word):
            continue
        if word in ("case",):
            in_case += 1
            command_place = False
            wrapper = None
            continue
        if word == "for" or word == "select":
            command_place = False
            wrapper = "for"
            continue
        if word in ("if", "then", "else", "elif", "do", "while", "until", "!", "{", "}", "done", "fi", "time", "function"):
            continue
        if word in ("[[", "[", "test", "((") :
            command_place = False
            wrapper = None
            continue
        # A wrapper: the program comes after its options.
        if wrapper in WRAPPERS:
            if word.startswith("-"):
                opts = WRAPPER_VALUE_OPTIONS.get(wrapper, set())
                if word in opts:
                    skip_words = 1
                continue
            if wrapper_args:
                wrapper_args -= 1
                continue
            if wrapper in ("env",) and ASSIGNMENT.match(word):
                continue
            if wrapper == "command" and word == "-v":
                continue
        # "$SUDO apt-get ...": a variable that holds a command prefix, or nothing.
        if re.fullmatch(r"\$\{?[A-Z_][A-Z0-9_]*\}?", word) and not quoted_only:
            continue
        if "$" in word or word == "" or word.startswith("-"):
            command_place = False
            wrapper = None
            continue
        name = word
        command_place = False
        wrapper = None
        if name in OWN_PROGRAMS:
            continue
        if name in SHELL_WORDS or name in functions:
            if name in ("exec", "command", "builtin", "time"):
                command_place = True
                wrapper = name
                wrapper_args = 0
            continue
        if "/" in name and not name.startswith("/"):
            continue  # a script of the clone or of the build
        if name.startswith("/") or PROGRAM_NAME.match(name):
            found.add(name, "%s:%d" % (place, first_line + line - 1))
        base = os.path.basename(name)
        if base in WRAPPERS:
            command_place = True
            wrapper = base
            wrapper_args = WRAPPERS[base]
        elif base in SHELLS:
            wrapper = base
            command_place = False
        elif base in ("ip",):
            # "ip netns exec NAME program ..."
            pass
    return functions


# ---------------------------------------------------------------- CMake

def cmake_commands(text):
    """(command name, argument text, line) of each CMake command call."""
    out = []
    for m in re.finditer(r"(?m)^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(", text):
        start = m.end()
        depth = 1
        k = start
        quote = False
        while k < len(text) and depth:
            c = text[k]
            if quote:
                if c == "\\":
                    k += 1
                elif c == '"':
                    quote = False
            elif c == '"':
                quote = True
            elif c == "#" and not quote:
                while k < len(text) and text[k] != "\n":
                    k += 1
                continue
            elif c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            k += 1
        out.append((m.group(1).lower(), text[start:k - 1], text.count("\n", 0, m.start()) + 1))
    return out


def cmake_arguments(args):
    out = []
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"|([^\s"]+)', args):
        out.append(m.group(1) if m.group(1) is not None else m.group(2))
    return out


def scan_cmake(path, rel, found, targets):
    text = open(path, encoding="utf-8", errors="replace").read()
    text = re.sub(r"(?m)#.*$", "", text)
    for name, args, line in cmake_commands(text):
        words = cmake_arguments(args)
        place = "%s:%d" % (rel, line)
        if name == "find_program" and len(words) >= 2:
            names = words[1:]
            if "NAMES" in names:
                names = names[names.index("NAMES") + 1:]
            for w in names:
                if "${" in w:
                    break
                if w in ("REQUIRED", "NO_CACHE", "PATHS", "HINTS", "DOC", "NO_DEFAULT_PATH"):
                    break
                found.add(w, place)
                break  # the first name is the one sought; the others stand in for it
        if name in ("add_test", "add_custom_command", "add_custom_target", "execute_process"):
            i = 0
            while i < len(words):
                if words[i] == "COMMAND" and i + 1 < len(words):
                    program = words[i + 1]
                    rest = words[i + 2:]
                    cut = [j for j, w in enumerate(rest) if w in ("COMMAND", "DEPENDS", "WORKING_DIRECTORY",
                                                                  "OUTPUT", "BYPRODUCTS", "COMMENT", "VERBATIM")]
                    rest = rest[:cut[0]] if cut else rest
                    m = re.match(r"^\$<TARGET_FILE:([^>]+)>$", program)
                    if not (program.startswith("${") or program in targets or m or "/" in program and not program.startswith("/")):
                        found.add(program, place)
                    if program in SHELLS and len(rest) >= 2 and rest[0] == "-c":
                        scan_shell(rest[1], rel, line, found)
                i += 1


# ---------------------------------------------------------------- C++

# The test helpers that run a command line or an argument vector given as their first argument.
CPP_HELPERS = re.compile(r"\b(command_output|output_of|run|run_command|have|executar_como|client_args|"
                         r"find_program|saida_de)\s*\(\s*(\{\s*)?\"([^\"]*)\"")
CPP_PROGRAM_PATH = re.compile(r'"(/(?:usr/)?s?bin/[A-Za-z0-9_.+-]+)"')
CPP_CALL = re.compile(r"\b(?:std::system|::system|system|popen|::popen|execlp|::execlp|execvp|::execvp|posix_spawnp)\s*\(")


def scan_cpp(path, rel, found):
    text = open(path, encoding="utf-8", errors="replace").read()
    for m in CPP_HELPERS.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        first = m.group(3).split(" ")[0] if m.group(3) else ""
        if PROGRAM_NAME.match(first) and (m.group(1) not in ("run", "have") or m.group(2) or " " in m.group(3)
                                          or m.group(1) == "have"):
            found.add(first, "%s:%d" % (rel, line))
    for m in CPP_PROGRAM_PATH.finditer(text):
        found.add(m.group(1), "%s:%d" % (rel, text.count("\n", 0, m.start()) + 1))
    for m in CPP_CALL.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        # The call's argument, up to its closing parenthesis.
        k, depth = m.end(), 1
        while k < len(text) and depth:
            if text[k] == '"':
                k += 1
                while k < len(text) and text[k] != '"':
                    k += 2 if text[k] == "\\" else 1
            elif text[k] == "(":
                depth += 1
            elif text[k] == ")":
                depth -= 1
            k += 1
        arg = text[m.end():k - 1]
        literals = re.findall(r'"((?:[^"\\]|\\.)*)"', arg)
        call = m.group(0)
        if "exec" in call or "spawn" in call:
            for lit in literals[:1]:
                if PROGRAM_NAME.match(lit):
                    found.add(lit, "%s:%d" % (rel, line))
            continue
        # system/popen: the command line's literal pieces, what the code adds between them
        # standing as a word of its own.
        pieces = re.split(r'("(?:[^"\\]|\\.)*")', arg)
        command = ""
        for p in pieces:
            if p.startswith('"') and p.endswith('"') and len(p) >= 2:
                command += p[1:-1].encode().decode("unicode_escape", errors="ignore")
            elif p.strip() and p.strip() not in ("+", ")", "(", ".c_str()", ").c_str()"):
                command += "$X"
        scan_shell(command, rel, line, found)


# ---------------------------------------------------------------- packages

def dpkg_query(fields, packages=None):
    cmd = ["dpkg-query", "-W", "-f=" + fields]
    if packages:
        cmd += packages
    r = subprocess.run(cmd, capture_output=True, text=True)
    return r.stdout


def installed_packages():
    """name -> (depends text, provides list, essential)"""
    out = {}
    text = dpkg_query("${Package}\\t${db:Status-Status}\\t${Essential}\\t${Pre-Depends}\\t${Depends}\\t${Provides}\\n")
    for row in text.splitlines():
        parts = row.split("\t")
        if len(parts) < 6 or parts[1] != "installed":
            continue
        name, _, essential, pre, dep, prov = parts[:6]
        provides = [p.strip().split(" ")[0].split(":")[0] for p in prov.split(",") if p.strip()]
        out[name] = (", ".join(x for x in (pre, dep) if x), provides, essential == "yes")
    return out


def closure(roots, packages):
    providers = {}
    for name, (_, provides, _) in packages.items():
        for p in provides:
            providers.setdefault(p, []).append(name)
    seen = set()
    todo = list(roots)
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        if p not in packages:
            continue
        for alternatives in packages[p][0].split(","):
            # Of "a | b", the one a fresh system gets: the first that is installed here (apt
            # takes the first it can).
            for alt in alternatives.split("|"):
                n = alt.strip().split(" ")[0].split(":")[0]
                if not n:
                    continue
                if n in packages:
                    todo.append(n)
                    break
                if n in providers:
                    todo.extend(providers[n][:1])
                    break
    return seen


def path_variants(path):
    """A path and its other names: the file it links to, and on a merged /usr the same file
    under /bin and /usr/bin."""
    names = {path, os.path.realpath(path)}
    for p in list(names):
        names.add(p[4:] if p.startswith("/usr/") else "/usr" + p)
    return names


def owners_of(paths):
    """path -> the installed packages that ship it (or one of its other names), read from
    dpkg's file lists at once (a dpkg-query -S per program took minutes on a busy machine)."""
    wanted = {}
    for p in paths:
        for v in path_variants(p):
            wanted.setdefault(v, set()).add(p)
    out = {p: set() for p in paths}
    info = "/var/lib/dpkg/info"
    for f in os.listdir(info):
        if not f.endswith(".list"):
            continue
        package = f[:-5].split(":")[0]
        with open(os.path.join(info, f), encoding="utf-8", errors="replace") as lst:
            for row in lst:
                row = row.rstrip("\n")
                if row in wanted:
                    for p in wanted[row]:
                        out[p].add(package)
    return out


def locate(name):
    if name.startswith("/"):
        return [name] if os.path.exists(name) else []
    dirs = ["/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"]
    return [os.path.join(d, name) for d in dirs if os.access(os.path.join(d, name), os.X_OK)]


def deps_list(src):
    r = subprocess.run(["bash", os.path.join(src, "scripts", "deps.sh"), "--list"], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("scripts/deps.sh --list failed: " + r.stderr)
    return r.stdout.split()


# ---------------------------------------------------------------- the clone

def sources(src):
    r = subprocess.run(["git", "-C", src, "ls-files", "-z"], capture_output=True)
    if r.returncode == 0 and r.stdout:
        files = [f.decode() for f in r.stdout.split(b"\0") if f]
    else:
        files = []
        for top, dirs, names in os.walk(src):
            dirs[:] = [d for d in dirs if not d.startswith(".") or d == ".ci"]
            dirs[:] = [d for d in dirs if not d.startswith("build")]
            files += [os.path.relpath(os.path.join(top, n), src) for n in names]
    return sorted(files)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    src = os.path.abspath(sys.argv[1])
    listing = "--list" in sys.argv[2:]
    found = Found()
    files = sources(src)
    targets = set()
    shell_files = []
    for rel in files:
        if rel.endswith("CMakeLists.txt") or rel.endswith(".cmake"):
            text = open(os.path.join(src, rel), encoding="utf-8", errors="replace").read()
            targets |= set(re.findall(r"add_executable\(\s*([A-Za-z0-9_.+-]+)", text))
    OWN_PROGRAMS.update(targets)
    for rel in files:
        path = os.path.join(src, rel)
        if not os.path.isfile(path):
            continue
        if rel.endswith("CMakeLists.txt") or rel.endswith(".cmake"):
            scan_cmake(path, rel, found, targets)
        elif rel.endswith(".cpp") or rel.endswith(".h"):
            if rel.startswith(("platform/", "pelisk2012/", "fintaro/", "tools/", "cmake/", "bench/")):
                scan_cpp(path, rel, found)
        else:
            with open(path, "rb") as f:
                head = f.read(64)
            if rel.endswith(".sh") or re.match(rb"#!\s*/(usr/)?bin/(env\s+)?(ba)?sh\b", head):
                shell_files.append((path, rel))
    # Functions of one script are called by others that source it (scripts/build_dir.sh).
    functions = set()
    for path, rel in shell_files:
        text = open(path, encoding="utf-8", errors="replace").read()
        functions |= set(re.findall(r"(?m)^\s*(?:function\s+)?([A-Za-z_][A-Za-z0-9_-]*)\s*\(\)", text))
    for path, rel in shell_files:
        scan_shell(open(path, encoding="utf-8", errors="replace").read(), rel, 1, found, set(functions))

    packages = installed_packages()
    wanted = deps_list(src)
    missing_from_list = [p for p in wanted if p not in packages]
    essential = [n for n, v in packages.items() if v[2]] + ["apt"]
    brought = closure(wanted + essential, packages)
    problems = []
    for name in FALLBACK_NAMES:
        found.where.pop(name, None)
    located = {name: locate(name) for name in found.where}
    owned = owners_of([p for paths in located.values() for p in paths])
    for name in sorted(found.where):
        places = found.where[name]
        paths = located[name]
        pkgs = set()
        for p in paths:
            pkgs |= owned[p]
        if listing:
            print("%-28s %-40s %s" % (name, ",".join(sorted(pkgs)) or "-", " ".join(places[:3])))
            continue
        if not paths:
            problems.append("%s (%s): no program of that name is installed" % (name, ", ".join(places)))
        elif not pkgs:
            problems.append("%s (%s): %s belongs to no Debian package" % (name, ", ".join(places), paths[0]))
        elif not pkgs & brought:
            problems.append("%s (%s): its package (%s) is neither in scripts/deps.sh's list nor brought by it" %
                            (name, ", ".join(places), ", ".join(sorted(pkgs))))
    if listing:
        return 0
    for p in missing_from_list:
        problems.append("%s: in scripts/deps.sh's list but not installed (run scripts/deps.sh)" % p)
    if problems:
        print("Programs the build, the tests or the scripts call that scripts/deps.sh does not install:")
        for p in problems:
            print("  " + p)
        return 1
    print("%d programs, each brought by scripts/deps.sh's packages" % len(found.where))
    return 0


if __name__ == "__main__":
    sys.exit(main())
