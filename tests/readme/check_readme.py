#!/usr/bin/env python3
"""Runs the examples of README.md in the order they stand and holds each
command's output against the lines the README shows under it.

    check_readme.py README TOLLVANE-CLI-FOLDER EXAMPLES-FOLDER

Every ```console block is a run of shell commands ("$ " lines, "\\" at a
line's end going on in the next) in one shell, from a scratch home folder;
what follows a command up to the next one is its standard output and error
together. The README's fixed places are the scratch folder's: the packaged
examples are the source tree's, /srv/tftp and /tmp/rollout are folders of
the scratch folder (and are shown under their own names again). Standard
input holds the key that the first roll-out types. In the lines of `ls -l`
the link count, the time and the total do not count; CRs are dropped. Prints
each difference and exits 1; 0 when every example gives its output. The
examples are root's, with tftpd-hpa's group `tftp`: elsewhere it exits 77
(skipped).
"""
import grp
import os
import re
import subprocess
import sys
import tempfile

LS_LINE = re.compile(
    r"^([-dl][rwxsStT-]{9})\.?\s+\d+\s+(\S+)\s+(\S+)\s+(\d+)\s+\w+\s+\d+\s+[\d:]+\s+(.*)$")


def examples(readme):
    """(block number, command, expected output) for every console command."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    found = []
    for number, block in enumerate(re.findall(r"^```console\n(.*?)^```", text, re.S | re.M)):
        command, expected = None, []
        lines = block.split("\n")[:-1]
        i = 0
        while i < len(lines):
            line = lines[i]
            if line.startswith("$ "):
                if command is not None:
                    found.append((number, command, expected))
                command, expected = line[2:], []
                while command.endswith("\\") and i + 1 < len(lines):
                    i += 1
                    command = command[:-1] + " " + lines[i].strip()
            elif command is not None:
                expected.append(line)
            i += 1
        if command is not None:
            found.append((number, command, expected))
    return found


def normalised(lines):
    out = []
    for line in lines:
        if re.match(r"^total \d+$", line):
            continue
        match = LS_LINE.match(line)
        out.append(" ".join(match.groups()) if match else line)
    return out


def main():
    readme, cli_folder, example_folder = sys.argv[1:4]
    try:
        grp.getgrnam("tftp")
    except KeyError:
        print("skipped: no group tftp (scripts/install-deps test installs tftpd-hpa)")
        return 77
    if os.geteuid() != 0:
        print("skipped: the README's examples are root's")
        return 77
    scratch = tempfile.mkdtemp(prefix="tollvane-readme-")
    places = [("/usr/share/doc/tollvane-cli/examples", os.path.abspath(example_folder)),
              ("/srv/tftp", scratch + "/srv/tftp"),
              ("/tmp/rollout", scratch + "/tmp/rollout")]
    for folder in ("home", "srv", "tmp", "out"):
        os.mkdir(os.path.join(scratch, folder))
    runs = examples(readme)
    script = ["umask 022", "cd %s/home" % scratch]
    for n, (block, command, expected) in enumerate(runs):
        for place, scratch_place in places:
            command = command.replace(place, scratch_place)
        script.append("{ %s\n} > %s/out/%d 2>&1" % (command, scratch, n))
    env = dict(os.environ, PATH=os.path.abspath(cli_folder) + ":" + os.environ["PATH"],
               HOME=scratch + "/home", XDG_CONFIG_HOME=scratch + "/config", LC_ALL="C.UTF-8",
               TZ="UTC")
    subprocess.run(["bash", "-c", "\n".join(script)], input=b"Kq7-rT2x\n", env=env, check=False)
    failed = 0
    for n, (block, command, expected) in enumerate(runs):
        try:
            with open("%s/out/%d" % (scratch, n), "rb") as f:
                got = f.read().decode("utf-8", "replace").replace("\r", "")
        except OSError:
            got = "<not run>\n"
        for place, scratch_place in reversed(places):
            got = got.replace(scratch_place, place)
        got_lines = got.split("\n")
        if got_lines and got_lines[-1] == "":
            got_lines.pop()
        if normalised(got_lines) != normalised(expected):
            failed += 1
            print("README console block %d: $ %s" % (block + 1, command))
            print("  shown:\n" + "".join("    | %s\n" % l for l in expected), end="")
            print("  given:\n" + "".join("    | %s\n" % l for l in got_lines), end="")
    subprocess.run(["rm", "-rf", scratch], check=False)
    print("%d of %d README examples differ" % (failed, len(runs)) if failed
          else "ok: all %d README examples give the output shown" % len(runs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
