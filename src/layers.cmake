# The layers of the program, lowest first. A folder's code may include
# headers of its own layer and of layers before it, never of one after it:
# the build runs check_layers.cmake and stops on an include that goes up.
set(KESMO_LAYERS
  platform  # the machine: clock, screen, keys, lines, files (back ends below src/platform/*/)
  base      # idle and wake_at, the fine time, the break state, guarded opens, the settings-changed mark
  screen    # the 80x25 text screen, the colour table, the key queue, strings and formats
  signal    # the speaker tone and its sounds, the keyed lines
  morse     # code table, timing, sender, decoder, keyer and paddles
  hearing   # sound in to key edges: the tone found, filtered and sliced, and its own decoder
  text      # text sources, section files, what is on screen as text
  ui        # boxes, text in boxes, the status row with its legend and messages
  menus     # menus, pop-ups, dialogs, F2's again buffer, the F10 tables, the diagnostics window
  dos       # the DOS commands and the file selector
  help      # the help file and its reader
  print     # printing and the printer settings
  settings  # the modes, the base colours and their editor, look and feel, KESMO.CFG and the keying file
  band      # stations on a band in noise, static and fading; band.cfg and its dialog
  learn     # the learning course
  drills    # the callsign and word drills, their lists, settings and top list
  qso       # contacts and pileups: stations that answer, their reading of the keying, the log
  shell     # start, the main loop, keying, command line, option commands
)

# Includes that still go up, as "file include" pairs. Each is linked as a
# cycle until it goes; the check warns about an entry that no longer occurs.
# The list is empty and stays so: an include that goes up is cut, not listed.
set(KESMO_LAYER_EXCEPTIONS
)
