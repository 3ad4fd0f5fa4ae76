# Second file of the read-A-then-read-B test: names none of the first file's
# fields.
STOP OPTION = NORMAL
