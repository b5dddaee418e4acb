def report(rows):
    print(len(rows))
