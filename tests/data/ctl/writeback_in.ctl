# Write-back input: comments and other memory lines stay.
NAME(MAX20) WRITEBACK
MEMORY D01= 4.000000,0.000000
MEMORY H01= 100.0,0.5
MEMORY D02= 3.0
  indented comment あ
D03 7.0
MEMORY EXOFS= (1,1,1)
MEMORY G54= (10,20,30)
MEMORY WK9= (1,2,3)
MEMORY G56= (5,5,5)
EOR = %
