# Controller for the NC reader tests: ZX start plane with Z counted
# downwards, memory mode, a text replacement, stop at M00 and M01, skip
# switch 3.
INITIAL PLANE = ZX
Z-CODE = -Z
RUN TYPE = MEMORY
REPLACE "G1 " "G01 "
STOP OPTION = M01
OPTIONAL BLOCK SKIP = 3
