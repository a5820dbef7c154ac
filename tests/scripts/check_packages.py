#!/usr/bin/env python3
"""Checks that each README command installs every Debian package its build configuration uses.

For each pair below, configures the variant with scripts/build into a temporary folder, collects
what the configuration found (the cache's paths, the paths recorded by find_package, the .pc
files of pkg-config modules), maps each to its Debian packages with `dpkg -S` and fails naming
every one that neither the install-deps list nor the dependency closure of its installed packages
provides. Run on a machine with more installed than the list (as after `install-deps test`), it
catches a configuration that asks for a package its command does not install.

Usage: check_packages.py SOURCE_DIR      (exit 77 where dpkg or cmake is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# (variant of scripts/build, list of scripts/install-deps that is installed before it is built)
PAIRS = [
    ("agent", "build"),  # scripts/run
    ("sanitize", "test"),  # scripts/test
    ("release", "test"),  # the benchmarks
]
SKIP = 77
VERBOSE = bool(os.environ.get("VERBOSE"))


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def plain_name(package):
    return package.split(":", 1)[0].strip()


def installed_packages():
    """name -> (depends: list of alternative lists, provides, base) for installed packages."""
    fmt = "${Package}\t${db:Status-Abbrev}\t${Provides}\t${Depends}, ${Pre-Depends}\t${Essential}\t${Priority}\n"
    out = run(["dpkg-query", "-W", "-f", fmt], check=True).stdout
    packages = {}
    for line in out.splitlines():
        name, status, provides, depends, essential, priority = line.split("\t")
        if not status.startswith("ii"):
            continue
        alternatives = []
        for group in depends.split(","):
            names = [plain_name(re.split(r"[ (]", a.strip(), maxsplit=1)[0]) for a in group.split("|")]
            names = [n for n in names if n]
            if names:
                alternatives.append(names)
        provided = [plain_name(re.split(r"[ (]", p.strip(), maxsplit=1)[0]) for p in provides.split(",")]
        # Essential and required packages are on every Debian system without being asked for.
        base = essential == "yes" or priority == "required"
        packages[name] = (alternatives, [p for p in provided if p], base)
    return packages


def closure(roots, packages):
    """The installed packages reachable from `roots` through Depends and Pre-Depends."""
    providers = {}
    for name, (_, provided, _) in packages.items():
        for p in provided:
            providers.setdefault(p, []).append(name)
    seen = set()
    todo = [r for r in roots if r in packages]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for group in packages[name][0]:
            for alternative in group:
                for candidate in ([alternative] if alternative in packages else []) + providers.get(
                    alternative, []
                ):
                    if candidate not in seen:
                        todo.append(candidate)
    return seen


def install_deps_list(source_dir, what):
    out = run([os.path.join(source_dir, "scripts", "install-deps"), "--list", what], check=True)
    return [line.strip() for line in out.stdout.splitlines() if line.strip()]


def project_find_results(source_dir):
    """Cache names of the project's own find_program/find_library/find_path/find_file calls."""
    names = set()
    call = re.compile(r"\bfind_(?:program|library|path|file)\s*\(\s*(\w+)", re.IGNORECASE)
    for top, dirs, files in os.walk(source_dir):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d != "node_modules"]
        for f in files:
            if f == "CMakeLists.txt" or f.endswith(".cmake"):
                with open(os.path.join(top, f), encoding="utf-8") as text:
                    names.update(call.findall(text.read()))
    return names


def is_config_dir(path):
    """A folder holding a package's <Name>Config.cmake or <name>-config.cmake."""
    if not os.path.isdir(path):
        return False
    return any(f.endswith(("Config.cmake", "-config.cmake")) for f in os.listdir(path))


def found_paths(build_dir, source_dir):
    """(what found it, absolute path) for everything the configuration found and uses.

    Only what decides the build counts: packages found in config mode (<Name>_DIR), what
    find_package modules report as found, required pkg-config modules, the tool chain and the
    project's own find_* calls. Optional parts a module caches on the side (FindX11's many
    libraries, FindOpenGL's GLU) do not, or any extra package on the machine would fail this.
    """
    entry = re.compile(r"^([^#/][^:]*):([A-Z]+)=(.*)$")
    own_finds = project_find_results(source_dir)
    cache = {}
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as text:
        for line in text:
            m = entry.match(line.rstrip("\n"))
            if m:
                cache[m.group(1)] = (m.group(2), m.group(3))
    required_modules = {}
    for name, (_, value) in cache.items():
        if name.startswith("__pkg_config_arguments_"):
            args = value.split(";")
            if "REQUIRED" in args:
                keywords = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH",
                            "NO_CMAKE_ENVIRONMENT_PATH"}
                prefix = name[len("__pkg_config_arguments_") :]
                required_modules[prefix] = [re.split(r"[<>=]", a)[0] for a in args if a not in keywords]
    hits = []
    for name, (kind, value) in cache.items():
        if name.startswith("FIND_PACKAGE_MESSAGE_DETAILS_"):
            found_by = "find_package(" + name[len("FIND_PACKAGE_MESSAGE_DETAILS_") :] + ")"
            hits += [(found_by, v) for v in re.findall(r"\[([^\]]*)\]", value)]
        elif kind == "PATH" and name.endswith("_DIR") and is_config_dir(value):
            hits.append((f"find_package({name[:-4]})", value))
        elif kind == "FILEPATH" and (
            name.startswith("CMAKE_")
            or name in own_finds
            or any(name.startswith(f"pkgcfg_lib_{p}_") for p in required_modules)
        ):
            hits += [(name, v) for v in value.split(";")]
    for prefix, modules in required_modules.items():
        for module in modules:
            pc = run(["pkg-config", "--path", module]).stdout.strip()
            if pc:
                hits.append((f"pkg_check_modules({prefix} {module})", pc))
    own = (os.path.realpath(source_dir) + os.sep, os.path.realpath(build_dir) + os.sep)
    result = []
    for found_by, path in hits:
        if not path.startswith("/") or not os.path.exists(path):
            continue
        if (os.path.realpath(path) + os.sep).startswith(own):
            continue
        result.append((found_by, path))
    return result


def owners(path):
    """Debian packages that ship `path` (trying the merged-/usr twin and the resolved path)."""
    tries = [path, os.path.realpath(path)]
    for p in list(tries):
        if p.startswith("/usr/"):
            tries.append(p[len("/usr") :])
        else:
            tries.append("/usr" + p)
    for p in tries:
        out = run(["dpkg-query", "-S", p])
        names = set()
        for line in out.stdout.splitlines():
            if line.startswith("diversion ") or ": " not in line:
                continue
            listed, shipped = line.rsplit(": ", 1)
            if shipped == p:
                names.update(plain_name(n) for n in listed.split(","))
        if names:
            return names
    return set()


def check(source_dir, variant, what, packages, work):
    build_dir = os.path.join(work, variant)
    configured = run([os.path.join(source_dir, "scripts", "build"), "--configure-into", build_dir, variant])
    if configured.returncode != 0:
        print(f"FAIL {variant}: the configuration failed\n{configured.stdout}{configured.stderr}")
        return False
    listed = install_deps_list(source_dir, what)
    base = [name for name, (_, _, is_base) in packages.items() if is_base]
    allowed = closure(listed + base, packages)
    missing = {}
    for found_by, path in found_paths(build_dir, source_dir):
        shipped_by = owners(path)
        if VERBOSE:
            print(f"  {variant}: {found_by}: {path} <- {', '.join(sorted(shipped_by)) or '-'}")
        if not shipped_by:
            print(f"note {variant}: {found_by} found {path}, which no Debian package ships")
        elif not shipped_by & allowed:
            missing.setdefault(" or ".join(sorted(shipped_by)), []).append(f"{found_by}: {path}")
    if missing:
        for names, evidence in sorted(missing.items()):
            print(f"FAIL {variant}: uses package {names}, which `install-deps {what}` does not "
                  f"install ({'; '.join(sorted(set(evidence)))})")
        return False
    print(f"ok {variant}: everything it found comes from `install-deps {what}` "
          f"({len(listed)} listed, {len(allowed)} with their dependencies and the base system)")
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source_dir = os.path.realpath(sys.argv[1])
    for tool in ("dpkg-query", "cmake", "ninja", "pkg-config"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return SKIP
    packages = installed_packages()
    with tempfile.TemporaryDirectory(prefix="vantorix-packages-") as work:
        results = [check(source_dir, variant, what, packages, work) for variant, what in PAIRS]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
