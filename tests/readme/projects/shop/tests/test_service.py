def order_payload():
    return {"id": 7, "lines": []}
