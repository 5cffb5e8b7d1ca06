#!/usr/bin/python3
"""What a screen reader reads of a running Morvane, through the accessibility
bus (AT-SPI), for tests/e2e/screen-reader.sh.

  screen_reader.py board PID SQUARE     prints the board table of the program
                                        PID ("table NAME ROWSxCOLUMNS CHILDREN",
                                        "first NAME" for its top left cell) and
                                        "cell NAME" for the cell of SQUARE
  screen_reader.py selected PID         prints "selected NAME" for each cell of
                                        the board that is selected (the
                                        keyboard's cursor)
  screen_reader.py alert PID            prints "alert NAME" for the alert of
                                        the program PID, with " (showing)" while
                                        it shows: what a screen reader speaks
"""
import sys

import pyatspi


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(node, role, depth=0):
    if node is None or depth > 40:
        return None
    if node.getRole() == role:
        return node
    for child in node:
        found = find(child, role, depth + 1)
        if found is not None:
            return found
    return None


def board_table(pid):
    table = find(application(pid), pyatspi.ROLE_TABLE)
    if table is None:
        print("no table")
    return table


def cells(table):
    return (table.getChildAtIndex(index) for index in range(table.childCount))


def board(pid, square):
    table = board_table(pid)
    if table is None:
        return 1
    shape = table.queryTable()
    print(f"table {table.name} {shape.nRows}x{shape.nColumns} {table.childCount}")
    print(f"first {shape.getAccessibleAt(0, 0).name}")
    for cell in cells(table):
        if cell.name.startswith(square + ", "):
            print(f"cell {cell.name}")
            return 0
    print("no cell")
    return 1


def selected(pid):
    table = board_table(pid)
    if table is None:
        return 1
    for cell in cells(table):
        if cell.getState().contains(pyatspi.STATE_SELECTED):
            print(f"selected {cell.name}")
    return 0


def alert(pid):
    found = find(application(pid), pyatspi.ROLE_ALERT)
    if found is None:
        print("no alert")
        return 1
    showing = found.getState().contains(pyatspi.STATE_SHOWING)
    print(f"alert {found.name}" + (" (showing)" if showing else ""))
    return 0


if __name__ == "__main__":
    mode, pid = sys.argv[1], int(sys.argv[2])
    if mode == "board":
        sys.exit(board(pid, sys.argv[3]))
    if mode == "alert":
        sys.exit(alert(pid))
    if mode == "selected":
        sys.exit(selected(pid))
    sys.exit(listen(pid, sys.argv[3], int(sys.argv[4])))
