def total(prices):
    # TODO: rounding
    return sum(prices)
