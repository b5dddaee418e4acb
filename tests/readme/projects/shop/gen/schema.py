def dump(schema):
    return {"name": schema.name}
