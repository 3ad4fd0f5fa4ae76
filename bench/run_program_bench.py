#!/usr/bin/env python3
"""Times korvel as a user runs it: whole processes, start-up, reading, the run
and the save included.

For raster.nc, arcs.nc and surface.nc (bench/gen_programs.py of the shared
tree, or --programs FOLDER holding them) and an empty program, runs

  korvel -X6f "-D(100,100,0,0,0,-20)" "-P(0.05,0.05)" -Tbench.ttl -Oout/cut.dmf PROG
  korvel -X6  (the same)

(the programs' stock: 100 x 100 x 20, its top at Z0) with a ball of radius 3,
and "start-up": the empty program on a stock of 1 x 1 x 1, which is the
program's start and end with next to no work, and prints wall time, CPU time
(user + system) and
peak memory of each as min / median / max over --runs runs (quote the
median).  --threads sets threadnc (NO, ON or a count); --busy starts one
busy process per core the script may use (taskset) beside the runs, to see
how the run fares on a loaded machine.

usage: run_program_bench.py [--korvel PATH] [--programs FOLDER] [--runs N]
                            [--threads NO|ON|N] [--busy] [--only NAME ...]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ("raster.nc", "arcs.nc", "surface.nc", "empty.nc", "start-up")
STOCK = "-D(100,100,0,0,0,-20)"
# A stock of 21 x 21 nodes at the bench's pitch: start-up without the work.
STARTUP_STOCK = "-D(1,1,0,0,0,-1)"


def run_once(argv, cwd):
    start = time.monotonic()
    child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    # ru_maxrss is in KiB on Linux.
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, child.returncode


def spread(values, fmt):
    return "/".join(fmt % v for v in (min(values), statistics.median(values), max(values)))


def write_setup(folder, threads, programs):
    with open(os.path.join(folder, "bench.ttl"), "w") as f:
        f.write('MAGAZINE 1 BALL 6, 20 "BALL D6"\nLENGTH 60\n')
    with open(os.path.join(folder, "korvel.ini"), "w") as f:
        f.write("[Table]\nTarget_TTLdir=.\nTOOL_TABLE=bench.ttl\n[OUTPUTdata]\n"
                "Target_LOGdir=out\nTarget_VERIFYdir=out\n[Define]\nSOUND=OFF\nPROGRESS BAR=NO\n"
                f"threadnc={threads}\n")
    with open(os.path.join(folder, "empty.nc"), "w") as f:
        f.write("%\n%\n")
    if programs:
        for name in PROGRAMS[:3]:
            shutil.copy(os.path.join(programs, name), folder)
        return
    generator = None
    for candidate in (os.path.join(HERE, "gen_programs.py"),
                      os.path.join(HERE, "..", "..", "shared", "bench", "gen_programs.py")):
        if os.path.exists(candidate):
            generator = candidate
            break
    if generator is None:
        sys.exit("run_program_bench: no gen_programs.py found: give --programs FOLDER")
    subprocess.run([sys.executable, generator, folder], check=True)


def allowed_cores():
    """The cores this process may run on (taskset), which the runs and the
    load share: the machine's count would load cores the runs never use."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def start_load():
    burn = "while True: pass"
    return [subprocess.Popen([sys.executable, "-c", burn]) for _ in range(allowed_cores())]


def main():
    here_build = os.path.join(HERE, "..", "build", "korvel")
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--korvel", default=here_build)
    ap.add_argument("--programs", help="folder with raster.nc, arcs.nc and surface.nc")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--threads", default="NO")
    ap.add_argument("--busy", action="store_true")
    ap.add_argument("--only", nargs="*", help="program names to run (default: all)")
    ap.add_argument("--modes", default="X6f,X6", help="comma-separated: X6f, X6")
    a = ap.parse_args()
    korvel = os.path.abspath(a.korvel)
    folder = tempfile.mkdtemp(prefix="korvel-run-bench-")
    load = []
    try:
        write_setup(folder, a.threads, a.programs)
        os.makedirs(os.path.join(folder, "out"), exist_ok=True)
        if a.busy:
            load = start_load()
        print(f"threadnc={a.threads} runs={a.runs} busy={'yes' if a.busy else 'no'} "
              f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores, "
              f"{allowed_cores()} allowed")
        print(f"{'program':<12}{'mode':<6}{'wall s min/med/max':<24}{'cpu s min/med/max':<24}"
              f"{'peak MiB min/med/max':<24}exit")
        for name in a.only or PROGRAMS:
            for mode in a.modes.split(","):
                startup = name == "start-up"
                argv = [korvel, "-" + mode, STARTUP_STOCK if startup else STOCK, "-P(0.05,0.05)",
                        "-Tbench.ttl", "-Oout/cut.dmf", "empty.nc" if startup else name]
                run_once(argv, folder)  # warm-up: page cache and dynamic loader
                rows = [run_once(argv, folder) for _ in range(a.runs)]
                codes = sorted({r[3] for r in rows})
                print(f"{name:<12}{mode:<6}{spread([r[0] for r in rows], '%.3f'):<24}"
                      f"{spread([r[1] for r in rows], '%.3f'):<24}"
                      f"{spread([r[2] for r in rows], '%.0f'):<24}{','.join(map(str, codes))}")
                sys.stdout.flush()
    finally:
        for p in load:
            p.kill()
            p.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
