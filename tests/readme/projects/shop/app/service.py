def order_total(order):
    total = sum(line.price for line in order.lines)
    return {"id": order.id, "total": total}
