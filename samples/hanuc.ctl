# hanuc.ctl - controller definition of a common 3-axis machining-centre
# controller, the default set-up of korvel.
#
# A line is read when it starts with a keyword; every other line (such as
# these "#" lines) is ignored.  Keywords and value words may be written in
# any letter case.  "=" and blanks between a keyword and its value are
# optional.

# Name shown in the information panel, and its text and background colours
# (R,G,B of the text, then R,G,B of the background).
NAME(MAX20) HANUC 3-AXIS
NAME COLOR = 255,255,255, 0,64,160

# Increments: a coordinate written without a decimal point is counted in
# 1/1000 mm (X1000 is 1 mm); rotation angles and scale factors likewise.
UNIT = 1/1000
UNIT(DEG) = 1/1000
UNIT(SCALE) = 1/1000
# NO: numbers without a point are increments, numbers with one are mm.
DECIMAL POINT = NO

# Start-of-run modes: XY plane (G17), return to the initial level (G98),
# G40 cancels the cutter compensation with the next move.
INITIAL PLANE = XY
RETURN LEVEL = INITIAL
ONLY G40 = OFFSET

# Checks: a feed move with F0 is an error; arc end radii may differ by less
# than 0.01 mm; a compensation interference stops the run and is listed in
# alarm.txt.
CHECK F0 = YES
R-TOLERANCE = 0.01
CHECK RADIUS OFFSET = STOP+LIST

# Offsets with wear values (memory type C); F words are feed rates.
TOOL OFFSET MEMORY = C
FEEDRATE = DIRECT
G00MODE = LINE

# The run stops at M00; optional block skip switch 1 ("/") is on.
STOP OPTION = NORMAL
OPTIONAL BLOCK SKIP = 1

# A run can wait for another program at chosen M codes: it makes the named
# file in the folder "wait" below the current folder and goes on once that
# program deletes it.  Remove the "#" to use it:
# WAIT M-CODE = 100, done.dat

# Canned cycles: peck return amount of G73/G83, clearance of G81.
CYCLE(D) = 0.5
G81 CLEARANCE = 1.0

# Text replacement applied to every NC line before it is read: programs
# written for another controller call sub-programs with M198.
REPLACE "M198" "M98"

# The controller's memory.  Tool offsets: D (radius) and H (length), value
# then wear.  Work coordinates G54-G59 (G54 keeps the program's own origin;
# G55 is 100 mm further in X), the external offset, and a feed table entry.
MEMORY D01= 5.000000,0.000000
MEMORY D02= 3.000000,-0.010000
MEMORY H01= 100.000000,0.000000
MEMORY H02= 120.500000,-0.020000
MEMORY EXOFS= (0.000000,0.000000,0.000000)
MEMORY G54= (0.000000,0.000000,0.000000)
MEMORY G55= (100.000000,0.000000,0.000000)
MEMORY F1= 100.0
MEMORY REF-PT1= (0.0,0.0,0.0)
